// An SVG source's pixels: the renderer's premultiplied pixels made straight
// by the one formula (checked against an oracle that searches for the
// answer instead of computing it), drawn at the size asked for, and
// premultiplied back into exactly the renderer's pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "composer/io/source_bytes.h"
#include "composer/svg/librsvg_renderer.h"
#include "composer/svg/straight_pixels.h"
#include "composer/svg/svg_source.h"
#include "testing/svg_builder.h"

namespace glyphstrip {
namespace {

using testkit::Bytes;

// The straight colour s whose s · A / 255 lies nearest the premultiplied p,
// a tie going to the larger s, found by trying every s in exact integer
// arithmetic (|255·p − s·A| compared, never divided); 0 when A is 0.
std::uint8_t NearestStraight(int p, int a) {
  if (a == 0) return 0;
  int best = 0;
  for (int s = 1; s <= 255; ++s) {
    if (std::abs(255 * p - s * a) <= std::abs(255 * p - best * a)) best = s;
  }
  return static_cast<std::uint8_t>(best);
}

TEST(SvgPixelsTest, StraightFormulaAgainstTheNearestStraightColour) {
  // Every premultiplied pixel a renderer can make (p ≤ A), and the colours
  // above alpha that it cannot, which saturate.
  for (int a = 0; a < 256; ++a) {
    std::vector<std::uint8_t> row;
    for (int p = 0; p < 256; ++p) {
      row.insert(row.end(), {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(255 - p),
                             static_cast<std::uint8_t>(p / 2), static_cast<std::uint8_t>(a)});
    }
    StraightenPixels(row.data(), 256);
    for (int p = 0; p < 256; ++p) {
      const std::uint8_t* px = &row[static_cast<std::size_t>(p) * 4];
      const int q[3] = {p, 255 - p, p / 2};
      for (int c = 0; c < 3; ++c) {
        const std::uint8_t expected = q[c] <= a ? NearestStraight(q[c], a) : a == 0 ? 0 : 255;
        ASSERT_EQ(px[c], expected) << "p " << q[c] << " A " << a;
        // Premultiplied again, as a source composed with alpha is, it is the
        // renderer's own value.
        if (q[c] <= a) {
          ASSERT_EQ((2 * px[c] * a + 255) / 510, q[c]) << "p " << q[c] << " A " << a;
        }
      }
      ASSERT_EQ(px[3], a);
    }
  }
}

TEST(SvgPixelsTest, DrawnPixelsAreTheRenderersMadeStraight) {
  // A circle's smoothed edge gives every alpha from clear to opaque.
  const Bytes document =
      testkit::SvgBytes("width='24' height='20'",
                        "<circle cx='12' cy='10' r='9' fill='#C08040' fill-opacity='0.7'/>" +
                            testkit::SvgRect(0, 0, 3, 3, 0x204080, 0.5));
  TSvgSource source(std::make_unique<TMemoryBytes>(document), 1);
  const auto drawn = source.Render(24, 20);
  ASSERT_EQ(drawn->pixel_format, pf32bit);

  std::vector<std::uint8_t> raw(24 * 20 * 4);
  TLibrsvgRenderer(document).Render(24, 20, 24, 20, raw.data(), 24 * 4);
  int partial = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 24; ++x) {
      const std::uint8_t* p = &raw[static_cast<std::size_t>(y * 24 + x) * 4];
      const std::uint8_t* s = drawn->Row(y) + x * 4;
      partial += p[3] != 0 && p[3] != 255;
      for (int c = 0; c < 3; ++c) ASSERT_EQ(s[c], NearestStraight(p[c], p[3])) << x << "," << y;
      ASSERT_EQ(s[3], p[3]);
    }
  }
  EXPECT_GT(partial, 20);
  // The crisp square: #204080 at alpha 128, B, G, R from the top left.
  const std::uint8_t* corner = drawn->Row(0);
  EXPECT_EQ(corner[3], 128);
  EXPECT_NEAR(corner[0], 0x80, 1);
  EXPECT_NEAR(corner[1], 0x40, 1);
  EXPECT_NEAR(corner[2], 0x20, 1);
}

TEST(SvgPixelsTest, DrawnAtTheCellSizeNotScaled) {
  // The same picture in a document half the size: drawn into a 32 × 16 cell
  // it gives the very pixels of the document drawn at its own 32 × 16, where
  // a copy scaled from 16 × 8 would repeat every pixel twice.
  const std::string body = "<circle cx='8' cy='4' r='3.7' fill='#3060C0'/>";
  const Bytes small = testkit::SvgBytes("width='16' height='8' viewBox='0 0 16 8'", body);
  const Bytes large = testkit::SvgBytes("width='32' height='16' viewBox='0 0 16 8'", body);
  TSvgSource to_cell(std::make_unique<TMemoryBytes>(small), 1);
  TSvgSource own(std::make_unique<TMemoryBytes>(large), 1);
  const TRowSource& rows = to_cell.Prepare({32, 16, false});
  ASSERT_EQ(rows.Width(), 32);
  ASSERT_EQ(rows.Height(), 16);
  const auto expected = own.Render(32, 16);
  bool doubled = true;
  for (int y = 0; y < 16; ++y) {
    const TRows row = rows.Rows(y, y, 0, 32 * 4, nullptr);
    ASSERT_EQ(std::memcmp(row.data, expected->Row(y), 32 * 4), 0) << "row " << y;
    for (int x = 0; x < 32; x += 2) {
      doubled &= std::memcmp(row.data + x * 4, row.data + x * 4 + 4, 4) == 0;
    }
  }
  EXPECT_FALSE(doubled);
}

TEST(SvgPixelsTest, StretchedIntoACellOfAnotherShape) {
  // A square document in a 2:1 cell fills it, each axis stretched on its
  // own as any scaled source is, rather than being centred in it.
  const Bytes square =
      testkit::SvgBytes("width='4' height='4'", testkit::SvgRect(0, 0, 4, 4, 0x00FF00));
  TSvgSource source(std::make_unique<TMemoryBytes>(square), 1);
  const TRowSource& rows = source.Prepare({8, 4, false});
  for (int y = 0; y < 4; ++y) {
    const TRows row = rows.Rows(y, y, 0, 8 * 4, nullptr);
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(row.data[x * 4 + 1], 0xFF) << x << "," << y;
      EXPECT_EQ(row.data[x * 4 + 3], 0xFF) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace glyphstrip
