// PNG sources in the composition: each composes exactly as the bitmap source
// of its class, alone and mixed with BMP sources, with the alpha rules of
// the work bitmap carried from one source to the next.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "composer/base/errors.h"
#include "composer/compose/compose_glyph_strip.h"
#include "composer/png/png_reader.h"
#include "testing/bmp_builder.h"
#include "testing/png_builder.h"
#include "testing/reference_compose.h"
#include "testing/scratch_dir.h"

namespace glyphstrip {
namespace {

using testkit::Bytes;

// A source file, told by its signature as the command line tells it.
void Load(const Bytes& file, TBitmap& work) {
  if (IsPngSignature(file)) {
    work.LoadFromImage(ReadPng(file).image);
  } else {
    work.LoadFromMemory(file);
  }
}

std::unique_ptr<TBitmap> Compose(const std::vector<Bytes>& sources) {
  auto strip = std::make_unique<TBitmap>();
  testkit::ComposeReference(
      static_cast<int>(sources.size()),
      [&](int i, TBitmap& work) { Load(sources[static_cast<std::size_t>(i)], work); }, *strip);
  return strip;
}

void ExpectSameStrip(const TBitmap& a, const TBitmap& b) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  EXPECT_EQ(a.AlphaFormat(), b.AlphaFormat());
  for (int y = 0; y < a.Height(); ++y) {
    ASSERT_EQ(0, std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<std::size_t>(a.Width()) * 4))
        << "row " << y;
  }
}

// 0xAARRGGBB at (x, y): partial alpha everywhere, never all zero.
std::uint32_t Argb(int x, int y) {
  return static_cast<std::uint32_t>((x * 40 + y * 7 + 1) % 256) << 24 |
         static_cast<std::uint32_t>(x * 31 % 256) << 16 |
         static_cast<std::uint32_t>(y * 53 % 256) << 8 |
         static_cast<std::uint32_t>((x + y) * 17 % 256);
}

testkit::PngLayout PngOf(int w, int h, bool alpha) {
  return testkit::PngOfArgb(w, h, alpha, Argb);
}

Bytes Rgba(int w, int h) {
  return testkit::BuildPng(PngOf(w, h, true));
}
Bytes Rgb(int w, int h) {
  return testkit::BuildPng(PngOf(w, h, false));
}
Bytes Bmp32(int w, int h) {
  return testkit::Bmp32(w, h, Argb);
}
Bytes Bmp24(int w, int h) {
  return testkit::Bmp24(w, h, [](int x, int y) { return Argb(x, y) & 0xFFFFFF; });
}

struct TMixCase {
  const char* name;
  std::vector<Bytes> png_sources;
  std::vector<Bytes> bmp_sources;  // the same pixels as bitmaps of the same class
};

void PrintTo(const TMixCase& c, std::ostream* os) {
  *os << c.name;
}

class PngComposeTest : public ::testing::TestWithParam<TMixCase> {};

TEST_P(PngComposeTest, ComposesAsTheBitmapOfItsClass) {
  const TMixCase& c = GetParam();
  ExpectSameStrip(*Compose(c.png_sources), *Compose(c.bmp_sources));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, PngComposeTest,
    ::testing::Values(TMixCase{"rgba_like_32_bit",
                               {Rgba(5, 4), Rgba(7, 3), Rgba(5, 4), Rgba(2, 2)},
                               {Bmp32(5, 4), Bmp32(7, 3), Bmp32(5, 4), Bmp32(2, 2)}},
                      TMixCase{"rgb_like_24_bit",
                               {Rgb(5, 4), Rgb(3, 6), Rgb(5, 4), Rgb(9, 9)},
                               {Bmp24(5, 4), Bmp24(3, 6), Bmp24(5, 4), Bmp24(9, 9)}},
                      // First 24-bit, later 32-bit: the strip stays afIgnored and the later
                      // cells are still premultiplied.
                      TMixCase{"rgb_first_then_rgba",
                               {Rgb(5, 4), Rgba(5, 4), Rgba(6, 6), Rgb(5, 4)},
                               {Bmp24(5, 4), Bmp32(5, 4), Bmp32(6, 6), Bmp24(5, 4)}},
                      TMixCase{"mixed_with_bmp",
                               {Rgba(5, 4), Bmp24(3, 3), Rgb(4, 5), Bmp32(5, 4)},
                               {Bmp32(5, 4), Bmp24(3, 3), Bmp24(4, 5), Bmp32(5, 4)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PngCompose, ColourKeySwitchesTheAlphaMode) {
  // An RGB PNG with tRNS is a 32-bit source with alpha: the strip becomes
  // afDefined and the keyed colour's pixels are transparent black.
  testkit::PngLayout png = PngOf(3, 2, false);
  png.trns = Bytes{0, static_cast<std::uint8_t>(png.samples[0]),
                   0, static_cast<std::uint8_t>(png.samples[1]),
                   0, static_cast<std::uint8_t>(png.samples[2])};
  const auto strip = Compose({testkit::BuildPng(png)});
  EXPECT_EQ(strip->AlphaFormat(), afDefined);
  std::uint32_t first = 0;
  std::memcpy(&first, strip->ScanLine(0), 4);
  EXPECT_EQ(first, 0u);
}

TEST(PngCompose, TransparentPngIsNotMadeOpaque) {
  // A BMP whose fourth bytes are all zero composes as opaque; a PNG whose
  // alpha is all zero composes as transparent black.
  testkit::PngLayout png = PngOf(3, 2, true);
  for (std::size_t i = 3; i < png.samples.size(); i += 4) png.samples[i] = 0;
  const auto strip = Compose({testkit::BuildPng(png)});
  for (int x = 0; x < 3; ++x) {
    std::uint32_t v = 1;
    std::memcpy(&v, strip->ScanLine(1) + x * 4, 4);
    EXPECT_EQ(v, 0u);
  }
}

TEST(PngCompose, BitmapLoadFromFileStillRefusesPng) {
  // PNG is the command line's: the window's LoadFromFile reads BMP only.
  const testkit::TScratchDir dir;
  testkit::WriteFile(dir / "up.bmp", Rgba(5, 4));
  TBitmap bitmap;
  EXPECT_THROW(bitmap.LoadFromFile((dir / "up.bmp").string()), EInvalidGraphic);
}

}  // namespace
}  // namespace glyphstrip
