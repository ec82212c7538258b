// Every form of the alpha arithmetic the program runs — per channel, per
// word, the portable vector run, the dispatched run (AVX2 where the
// processor has it), the alpha switch of a bitmap, the composed cell copy
// and the save — against the formulas written out here, over every
// (colour, alpha) pair. The expected values never come from the product.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "composer/base/tstringlist.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/compose/compose_glyph_strip.h"
#include "composer/image/pixel_ops.h"
#include "composer/image/premultiply_run.h"
#include "composer/image/unpremultiply_row.h"
#include "testing/bmp_builder.h"
#include "testing/pixel_runs.h"
#include "testing/scratch_dir.h"

namespace glyphstrip {
namespace {

using Bytes = std::vector<std::uint8_t>;

// c · A / 255 to the nearest integer; c · A is never 255 · k + 127.5, so
// there are no halves to settle.
std::uint8_t PremultipliedByFormula(unsigned c, unsigned a) {
  const unsigned q = c * a / 255;
  const unsigned r = c * a % 255;
  return static_cast<std::uint8_t>(2 * r > 255 ? q + 1 : q);
}

// A = 0 gives 0; else c · 255 / A, halves upward, at most 255.
std::uint8_t UnpremultipliedByFormula(unsigned c, unsigned a) {
  if (a == 0) return 0;
  unsigned q = c * 255 / a;
  if (2 * (c * 255 % a) >= a) ++q;
  return static_cast<std::uint8_t>(q > 255 ? 255 : q);
}

// A 256 × 256 display image holding `pixels` (B, G, R, fourth byte) row by row.
std::shared_ptr<TImageData> SquareOf(const Bytes& pixels) {
  auto image = TImageData::CreateDevice(256, 256);
  std::memcpy(image->pixels.data(), pixels.data(), pixels.size());
  return image;
}

Bytes PixelsOf(const TBitmap& b) {
  Bytes out;
  for (int y = 0; y < b.Height(); ++y) {
    out.insert(out.end(), b.ScanLine(y), b.ScanLine(y) + static_cast<std::size_t>(b.Width()) * 4);
  }
  return out;
}

struct TAlphaForm {
  const char* name;
  // The bytes the form makes of `in`, pixel for pixel.
  std::function<Bytes(const Bytes& in)> run;
  friend void PrintTo(const TAlphaForm& f, std::ostream* os) { *os << f.name; }
};

Bytes PerChannel(const Bytes& in, std::uint8_t (*op)(std::uint32_t, std::uint32_t)) {
  Bytes out = in;
  for (std::size_t p = 0; p < out.size(); p += 4) {
    for (int k = 0; k < 3; ++k) out[p + k] = op(in[p + k], in[p + 3]);
  }
  return out;
}

Bytes PerPixel(const Bytes& in, void (*op)(std::uint8_t*)) {
  Bytes out = in;
  for (std::size_t p = 0; p < out.size(); p += 4) op(&out[p]);
  return out;
}

Bytes PremultiplyRunOf(const Bytes& in, void (*run)(const std::uint8_t*, std::uint32_t*, int)) {
  std::vector<std::uint32_t> words(in.size() / 4);
  run(in.data(), words.data(), static_cast<int>(words.size()));
  Bytes out(in.size());
  std::memcpy(out.data(), words.data(), out.size());
  return out;
}

Bytes UnpremultiplyRowOf(const Bytes& in,
                         void (*run)(const std::uint8_t*, std::uint8_t*, std::size_t)) {
  Bytes out(in.size());
  run(in.data(), out.data(), in.size() / 4);
  return out;
}

std::vector<TAlphaForm> PremultiplyForms() {
  return {
      {"per_channel", [](const Bytes& in) { return PerChannel(in, Premultiply); }},
      {"per_pixel", [](const Bytes& in) { return PerPixel(in, PremultiplyPixel); }},
      {"per_word",
       [](const Bytes& in) {
         Bytes out(in.size());
         for (std::size_t p = 0; p < in.size(); p += 4) {
           const std::uint32_t v = PremultiplyBgra(Load32(&in[p]));
           std::memcpy(&out[p], &v, 4);
         }
         return out;
       }},
      {"portable_run",
       [](const Bytes& in) { return PremultiplyRunOf(in, PremultiplyRunPortable); }},
      {"dispatched_run", [](const Bytes& in) { return PremultiplyRunOf(in, PremultiplyRun); }},
      {"alpha_switch_of_a_bitmap",
       [](const Bytes& in) {
         TBitmap b;
         auto image = SquareOf(in);
         image->pixel_format = pf32bit;
         b.SetImage(image);
         b.SetAlphaFormat(afDefined);
         return PixelsOf(b);
       }},
      // A 32-bit file composed alone: its cell is premultiplied on the way in.
      {"composed_cell",
       [](const Bytes& in) {
         testkit::TScratchDir scratch;
         const std::string path = scratch / "every_pair.bmp";
         testkit::WriteFile(path, testkit::Bmp32(256, 256, [&in](int x, int y) {
                              return Load32(&in[(static_cast<std::size_t>(y) * 256 + x) * 4]);
                            }));
         TStringList sources;
         sources.Add(path);
         TBitmap strip;
         ComposeGlyphStrip(sources, strip);
         return PixelsOf(strip);
       }},
  };
}

std::vector<TAlphaForm> UnpremultiplyForms() {
  return {
      {"per_channel", [](const Bytes& in) { return PerChannel(in, Unpremultiply); }},
      {"per_pixel", [](const Bytes& in) { return PerPixel(in, UnpremultiplyPixel); }},
      {"portable_row",
       [](const Bytes& in) { return UnpremultiplyRowOf(in, UnpremultiplyRowPortable); }},
      {"dispatched_row", [](const Bytes& in) { return UnpremultiplyRowOf(in, UnpremultiplyRow); }},
      {"alpha_switch_of_a_bitmap",
       [](const Bytes& in) {
         TBitmap b;
         b.SetAlphaFormat(afDefined);
         auto image = SquareOf(in);
         image->pixel_format = pf32bit;
         b.SetImage(image);
         b.SetAlphaFormat(afIgnored);
         return PixelsOf(b);
       }},
      // The saved file's rows run bottom up.
      {"save",
       [](const Bytes& in) {
         TBitmap strip;
         strip.SetAlphaFormat(afDefined);
         strip.SetImage(SquareOf(in));
         std::ostringstream file;
         strip.SaveToStream(file);
         const std::string s = file.str();
         Bytes out;
         for (int y = 0; y < 256; ++y) {
           const char* row = s.data() + 54 + static_cast<std::size_t>(255 - y) * 1024;
           out.insert(out.end(), row, row + 1024);
         }
         return out;
       }},
  };
}

void ExpectFormula(const Bytes& in, const Bytes& out, std::uint8_t (*formula)(unsigned, unsigned)) {
  ASSERT_EQ(out.size(), in.size());
  for (std::size_t p = 0; p < in.size(); p += 4) {
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(out[p + k], formula(in[p + k], in[p + 3]))
          << "colour " << int{in[p + k]} << ", alpha " << int{in[p + 3]};
    }
    ASSERT_EQ(out[p + 3], in[p + 3]) << "pixel " << p / 4;
  }
}

class PremultiplyFormulaTest : public ::testing::TestWithParam<TAlphaForm> {};
class UnpremultiplyFormulaTest : public ::testing::TestWithParam<TAlphaForm> {};

TEST_P(PremultiplyFormulaTest, EveryPair) {
  const Bytes in = testkit::EveryPairPixels();
  ExpectFormula(in, GetParam().run(in), PremultipliedByFormula);
}

TEST_P(UnpremultiplyFormulaTest, EveryPair) {
  const Bytes in = testkit::EveryPairPixels();
  ExpectFormula(in, GetParam().run(in), UnpremultipliedByFormula);
}

INSTANTIATE_TEST_SUITE_P(Forms, PremultiplyFormulaTest, ::testing::ValuesIn(PremultiplyForms()),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Forms, UnpremultiplyFormulaTest, ::testing::ValuesIn(UnpremultiplyForms()),
                         [](const auto& info) { return std::string(info.param.name); });

// An n-bit channel value v widens to v · 255 / (2^n − 1), halves upward,
// for every width a 16-bit mask can have and every value of it.
TEST(WidenFormulaTest, EveryValueOfEveryWidthUpTo16Bits) {
  for (unsigned bits = 1; bits <= 16; ++bits) {
    const std::uint32_t m = (1u << bits) - 1;
    const TChannelMask mask = TChannelMask::FromMask(m << 3);
    for (std::uint32_t v = 0; v <= m; ++v) {
      std::uint32_t want = v * 255 / m;
      if (2 * (v * 255 % m) >= m) ++want;
      ASSERT_EQ(WidenChannel(v, m), want) << bits << " bits, value " << v;
      ASSERT_EQ(mask.Extract(v << 3), want) << bits << " bits, value " << v;
    }
  }
}

}  // namespace
}  // namespace glyphstrip
