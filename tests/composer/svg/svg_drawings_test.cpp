// SVG documents opened again: what librsvg made of the same text lately is
// taken again, and it is always what librsvg would draw for this opening —
// never a drawing of another text, density or size, and never one a taker
// has changed since.
#include <gtest/gtest.h>

#include <cstdint>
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

Bytes Picture(const std::string& fill) {
  return testkit::SvgBytes("width='16' height='12'",
                           "<circle cx='8' cy='6' r='5' fill='" + fill + "' fill-opacity='0.8'/>" +
                               testkit::SvgRect(0, 0, 5, 3, 0x2050C0, 0.5));
}

// What librsvg draws of `document` laid out at its own size × density,
// made straight: worked out afresh, past anything kept.
std::vector<std::uint8_t> Fresh(const Bytes& document, int density, std::int32_t width,
                                std::int32_t height) {
  const TLibrsvgRenderer renderer(document);
  double own_width = 0;
  double own_height = 0;
  renderer.OwnSize(own_width, own_height);
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  renderer.Render(own_width * density, own_height * density, width, height, pixels.data(),
                  static_cast<std::size_t>(width) * 4);
  StraightenPixels(pixels.data(), pixels.size() / 4);
  return pixels;
}

std::vector<std::uint8_t> Drawn(const Bytes& document, int density, std::int32_t width,
                                std::int32_t height) {
  TSvgSource source(std::make_unique<TMemoryBytes>(document), density);
  const auto image = source.Render(width, height);
  EXPECT_EQ(image->width, width);
  EXPECT_EQ(image->height, height);
  return {image->pixels.data(), image->pixels.data() + image->pixels.size()};
}

struct TOpening {
  const char* what;
  std::string fill;
  int density;
  std::int32_t width;
  std::int32_t height;
};

TEST(SvgDrawingsTest, EachOpeningDrawsWhatLibrsvgDrawsForIt) {
  // One after another in one process, so that each may find the ones before.
  const std::vector<TOpening> openings = {
      {"own size", "#D06020", 1, 16, 12},
      {"the same again", "#D06020", 1, 16, 12},
      {"at density 2", "#D06020", 2, 32, 24},
      {"into another cell", "#D06020", 1, 10, 10},
      {"own size after the others", "#D06020", 1, 16, 12},
      {"another colour, same length", "#D06021", 1, 16, 12},
      {"another colour, longer text", "#D06020FF", 1, 16, 12},
      {"the first text again", "#D06020", 1, 16, 12},
  };
  for (const TOpening& o : openings) {
    SCOPED_TRACE(o.what);
    const Bytes document = Picture(o.fill);
    EXPECT_EQ(Drawn(document, o.density, o.width, o.height),
              Fresh(document, o.density, o.width, o.height));
  }
}

TEST(SvgDrawingsTest, TheOwnSizeOfTheSameTextAtAnotherDensity) {
  const Bytes document = Picture("#40A060");
  for (int density : {1, 3, 2, 1}) {
    const TSvgSource source(std::make_unique<TMemoryBytes>(document), density);
    EXPECT_EQ(source.Facts().width, 16 * density);
    EXPECT_EQ(source.Facts().height, 12 * density);
    EXPECT_EQ(source.SizeFrom(), TSvgSource::TSizeFrom::kWidthAndHeight);
  }
}

TEST(SvgDrawingsTest, AChangedCopyLeavesTheNextDrawingAlone) {
  const Bytes document = Picture("#8040C0");
  const std::vector<std::uint8_t> expected = Fresh(document, 1, 16, 12);
  {
    TSvgSource source(std::make_unique<TMemoryBytes>(document), 1);
    const auto taken = source.Render(16, 12);
    // As a load into a work bitmap premultiplies its image in place.
    std::memset(taken->pixels.data(), 0x5A, taken->pixels.size());
  }
  EXPECT_EQ(Drawn(document, 1, 16, 12), expected);
}

}  // namespace
}  // namespace glyphstrip
