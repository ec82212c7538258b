// The strip files written for the benchmark's sources, and for mixes that
// take every load, premultiply and copy path, must stay byte for byte what
// the plain whole-file, pass-by-pass composer wrote. The digests below were
// taken from that composer before any of the faster paths existed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "composer/base/errors.h"
#include "composer/base/tstringlist.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/compose/compose_glyph_strip.h"
#include "composer/image/pixel_ops.h"
#include "composer/io/atomic_file.h"
#include "testing/bmp_builder.h"
#include "testing/fnv1a.h"
#include "testing/scratch_dir.h"
#include "testing/source_images.h"

namespace glyphstrip {
namespace {

namespace fs = std::filesystem;
using testkit::Bytes;
using testkit::TSourceKind;

using TMakeSource = std::function<Bytes(std::int32_t s, int role)>;

struct TIdentityCase {
  const char* name;
  std::int32_t s;
  TMakeSource make;
  std::uint64_t size;          // of the file written
  std::uint64_t digest;        // FNV-1a 64 of its bytes
  std::uint64_t strip_digest;  // of the strip's rows as the previews receive them
};

std::uint64_t StripDigest(const TBitmap& strip) {
  std::uint64_t h = testkit::kFnv1aBasis;
  const auto row_bytes = static_cast<std::size_t>(strip.Width()) * 4;
  for (int y = 0; y < strip.Height(); ++y) h = testkit::Fnv1a({strip.ScanLine(y), row_bytes}, h);
  return h;
}

TMakeSource All(TSourceKind kind) {
  return [kind](std::int32_t s, int role) { return testkit::SourceFile(kind, s, role); };
}

TMakeSource Mix(std::array<TSourceKind, 4> kinds) {
  return [kinds](std::int32_t s, int role) {
    return testkit::SourceFile(kinds[static_cast<std::size_t>(role)], s, role);
  };
}

// A mix with one source replaced: by a 0-byte file, a file cut short inside
// its pixels, or a top-down copy of the 32-bit source.
enum class TVariant { kEmpty, kCutShort, kTopDown };

TMakeSource With(TMakeSource base, int which, TVariant variant) {
  return [base, which, variant](std::int32_t s, int role) -> Bytes {
    if (role != which) return base(s, role);
    switch (variant) {
      case TVariant::kEmpty:
        return {};
      case TVariant::kCutShort: {
        Bytes b = base(s, role);
        b.resize(b.size() * 2 / 3);
        return b;
      }
      case TVariant::kTopDown: {
        const std::int32_t side = testkit::SourceSide(s, role);
        return testkit::Bmp32(
            side, side,
            [&](int x, int y) {
              return testkit::SourceAlpha(x, y, side, side) << 24 |
                     testkit::SourceRgb(x, y, side, side, role);
            },
            true);
      }
    }
    return {};
  };
}

using K = TSourceKind;

const TIdentityCase kCases[] = {
    // The sources bench/compare.sh times, at the sizes that fit a test.
    {"alpha32_64", 64, All(K::kAlpha32), 65590, 0xFC92B88E0B9BABA1ull, 0xF9DEC2304D71F58Aull},
    {"alpha32_1024", 1024, All(K::kAlpha32), 16777270, 0x24C70F3D1C021152ull,
     0xC0747D6FE428E4E9ull},
    {"rgb24_64", 64, All(K::kRgb24), 65590, 0x6E47F28662F70632ull, 0x995E958DA3AF1FC1ull},
    {"rgb24_1024", 1024, All(K::kRgb24), 16777270, 0x71F6CF227245EE71ull, 0xD101C74B993D25A9ull},
    {"pal8_64", 64, All(K::kPalette8), 65590, 0xF65308791555F326ull, 0x888385E0E8EF2F05ull},
    {"rle8_64", 64, All(K::kRle8), 65590, 0x08EED234811DB87Eull, 0xD897746C60F9FA5Dull},
    // Odd sides: padded 24-bit rows, uneven sampling steps.
    {"alpha32_37", 37, All(K::kAlpha32), 21958, 0xE06E86F5FAEFAB26ull, 0x61630043C5257F78ull},
    {"rgb24_37", 37, All(K::kRgb24), 21958, 0x91E0786085E1C0EAull, 0xB35D5D6B6D0914A3ull},
    // First source 24-bit: the strip ignores alpha, later 32-bit sources are
    // premultiplied by the alpha switch and then at load.
    {"rgb24_then_alpha32", 40, Mix({K::kRgb24, K::kAlpha32, K::kAlpha32, K::kAlpha32}), 25654,
     0x59168E3E0F8DEC33ull, 0x62A7869B4F0AD417ull},
    // First source 32-bit: a bit-field source is premultiplied byte-wise.
    {"alpha32_rgb24_masked_pal8", 48, Mix({K::kAlpha32, K::kRgb24, K::kMasked32, K::kPalette8}),
     36918, 0x535156CE761306C1ull, 0x82E204C7F0EED1F4ull},
    {"masked_first", 30, Mix({K::kMasked32, K::kAlpha32, K::kMasked32, K::kRgb24}), 14454,
     0x0D64EC97D9A9AAA9ull, 0x8544E327A9CAA58Bull},
    {"rle8_first", 33, Mix({K::kRle8, K::kAlpha32, K::kZeroAlpha, K::kMasked32}), 17478,
     0x2AF55D4789B904A8ull, 0xC5B6FCA66775E899ull},
    {"zero_alpha_first", 50, Mix({K::kZeroAlpha, K::kAlpha32, K::kRle8, K::kPalette8}), 40054,
     0xE83BF668D9310B9Eull, 0x4A7E54379E3672FBull},
    // A 0-byte later source copies nothing: its cell stays white.
    {"empty_third", 36, With(All(K::kAlpha32), 2, TVariant::kEmpty), 20790, 0x95D2AFF6481109F0ull,
     0xA3BC87339DDDD89Full},
    {"empty_first", 36, With(All(K::kAlpha32), 0, TVariant::kEmpty), 0, 0xCBF29CE484222325ull,
     0xCBF29CE484222325ull},
    {"cut_short_disabled", 44, With(All(K::kAlpha32), 1, TVariant::kCutShort), 31030,
     0xE28433928E2E4AFFull, 0xB39B73B92A1798B3ull},
    {"cut_short_rgb24", 44, With(All(K::kRgb24), 1, TVariant::kCutShort), 31030,
     0x3CE3B76E1F8C9BF5ull, 0x1E3111DB8B23B2EDull},
    {"top_down_disabled", 44, With(All(K::kAlpha32), 1, TVariant::kTopDown), 31030,
     0xF12EF8C6C5E7E4FAull, 0xD0A9E210D8B3623Dull},
    {"top_down_first", 44, With(All(K::kRgb24), 0, TVariant::kTopDown), 31030,
     0x1906632C7B9ADFDBull, 0x4BAF2E6CC6C92725ull},
};

class IdentityTest : public ::testing::TestWithParam<TIdentityCase> {
 protected:
  testkit::TScratchDir scratch_;
  const fs::path& dir_ = scratch_.Path();
};

TEST_P(IdentityTest, StripFileMatchesThePlainComposer) {
  const TIdentityCase& c = GetParam();
  TStringList sources;
  for (int role = 0; role < 4; ++role) {
    const std::string path = (dir_ / testkit::kBenchSourceNames[static_cast<std::size_t>(role)]);
    testkit::WriteFile(path, c.make(c.s, role));
    sources.Add(path);
  }
  const std::string out = dir_ / kGlyphFileName;
  TBitmap strip;
  ComposeGlyphStrip(sources, strip);
  strip.SaveToFile(out);
  const Bytes written = testkit::ReadFile(out);
  EXPECT_EQ(written.size(), c.size);
  EXPECT_EQ(testkit::Fnv1a(written), c.digest);
  EXPECT_EQ(StripDigest(strip), c.strip_digest);
}

// The word-wide premultiply of the cell copy must give the per-channel
// formula's value for every colour and alpha.
TEST(FastPixelArithmetic, PremultiplyBgraMatchesTheFormula) {
  for (std::uint32_t a = 0; a < 256; ++a) {
    for (std::uint32_t c = 0; c < 256; ++c) {
      const std::uint32_t b = c;
      const std::uint32_t g = 255 - c;
      const std::uint32_t r = c ^ 0x5A;
      const std::uint32_t got = PremultiplyBgra(b | g << 8 | r << 16 | a << 24);
      const std::uint32_t want = std::uint32_t{Premultiply(b, a)} |
                                 std::uint32_t{Premultiply(g, a)} << 8 |
                                 std::uint32_t{Premultiply(r, a)} << 16 | a << 24;
      ASSERT_EQ(got, want) << "c " << c << " a " << a;
    }
  }
}

// Pixel i of the image holds colour i & 0xFF (and two mixes of it) over
// alpha i / 256, so every (colour, alpha) pair appears in every channel.
void FillEveryPair(TImageData& image) {
  for (int i = 0; i < image.width * image.height; ++i) {
    const auto c = static_cast<std::uint8_t>(i);
    std::uint8_t* p = image.Row(i / image.width) + (i % image.width) * 4;
    p[0] = c;
    p[1] = static_cast<std::uint8_t>(255 - c);
    p[2] = static_cast<std::uint8_t>(c ^ 0x5A);
    p[3] = static_cast<std::uint8_t>(i / 256);
  }
}

// The cell copy's premultiply, run four pixels at a time, must give the
// formula's value for every colour and alpha.
TEST(FastPixelArithmetic, CopyPremultipliesEveryPairByTheFormula) {
  constexpr int kWidth = 253;
  constexpr int kHeight = (65536 + kWidth - 1) / kWidth;
  auto image = TImageData::Create(kWidth, kHeight, 32);
  image->pixel_format = pf32bit;
  image->masks = {TChannelMask::FromMask(0x00FF0000), TChannelMask::FromMask(0x0000FF00),
                  TChannelMask::FromMask(0x000000FF)};
  FillEveryPair(*image);
  TBitmap work;
  work.SetImage(image);
  work.SetAlphaFormat(afDefined);  // the premultiply is left to the copy
  TBitmap strip;
  strip.SetSize(kWidth, kHeight);
  strip.Canvas().CopyRect(Rect(0, 0, kWidth, kHeight), work.Canvas(), Rect(0, 0, kWidth, kHeight));
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      std::uint32_t in = 0;
      std::uint32_t got = 0;
      std::memcpy(&in, image->Row(y) + x * 4, 4);
      std::memcpy(&got, strip.ScanLine(y) + x * 4, 4);
      ASSERT_EQ(got, PremultiplyBgra(in)) << "pixel " << x << ", " << y;
    }
  }
}

// The save's un-premultiply, vector or table, must give the formula's value
// for every colour and alpha; an odd width leaves a tail in every row.
TEST(FastPixelArithmetic, SaveUnpremultipliesEveryPairByTheFormula) {
  constexpr int kWidth = 251;
  constexpr int kHeight = (65536 + kWidth - 1) / kWidth;
  auto image = TImageData::CreateDevice(kWidth, kHeight);
  FillEveryPair(*image);
  TBitmap strip;
  strip.SetAlphaFormat(afDefined);
  strip.SetImage(image);
  std::ostringstream out;
  strip.SaveToStream(out);
  const std::string file = out.str();
  ASSERT_EQ(file.size(), 54u + 4u * kWidth * kHeight);
  for (int i = 0; i < kWidth * kHeight; ++i) {
    const int x = i % kWidth;
    const int y = i / kWidth;
    const auto* got = reinterpret_cast<const std::uint8_t*>(file.data()) + 54 +
                      (static_cast<std::size_t>(kHeight - 1 - y) * kWidth + x) * 4;
    const std::uint8_t* in = image->Row(y) + x * 4;
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(got[k], Unpremultiply(in[k], in[3])) << "c " << int{in[k]} << " a " << int{in[3]};
    }
    ASSERT_EQ(got[3], in[3]);
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, IdentityTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace glyphstrip
