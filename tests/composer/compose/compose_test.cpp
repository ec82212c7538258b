/*
 * Writes small BMP files to a scratch directory, composes them into one strip with
 * ComposeGlyphStrip, and checks the strip's size, alpha format and stored pixels. Source builds a
 * file's bytes, Sources writes them and lists the paths in order, so cell i of the strip comes
 * from file i. The first source sets the cell size and the strip's alpha format; later ones are
 * fitted into their cells. Two tests overwrite a file through Put between compositions and rely on
 * the list still naming the same path.
 */
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/compose/compose_glyph_strip.h"
#include "testing/bmp_builder.h"
#include "testing/pixel_probe.h"
#include "testing/scratch_dir.h"

namespace glyphstrip {
namespace {

namespace fs = std::filesystem;
using testkit::Bytes;
using Pixel = testkit::TPixel;
using testkit::StoredPixel;

// Every 32-bit source pixel is B 200, G 100, R 50, alpha 128; premultiplied
// once that is 100, 50, 25 (twice it would be 50, 25, 12).
constexpr std::uint32_t kArgb = 0x803264C8;
constexpr Pixel kPremultiplied{100, 50, 25, 128};
constexpr Pixel kStraight{200, 100, 50, 128};
// A 24-bit file has no fourth byte, so its cell holds 255 there. Premultiplying by 255 changes
// nothing, which is why the same value is expected before and after a 32-bit source.
constexpr Pixel kOpaque24{200, 100, 50, 255};

// Plain 32-bit, 24-bit, and 32-bit with bit-field masks. The order of kinds in a list matters,
// because a plain 32-bit source changes how later bit-field sources are copied.
enum Kind { k32, k24, kFields };

// Gives a w × h file of a single colour, so scaling cannot alter the result and a cell can be
// checked against one expected pixel whatever its source's size.
Bytes Source(Kind kind, int w, int h) {
  switch (kind) {
    case k32:
      return testkit::Bmp32(w, h, [](int, int) { return kArgb; });
    case k24:
      return testkit::Bmp24(w, h, [](int, int) { return kArgb & 0xFFFFFF; });
    case kFields: {
      // The same stored bytes, read through masks with red in the low byte.
      return testkit::BuildBmp(
          {.width = w,
           .height = h,
           .compression = 3,
           .masks = std::array<std::uint32_t, 3>{0x000000FF, 0x0000FF00, 0x00FF0000},
           .pixels = testkit::PackRows(w, h, 32, false, [](int, int) { return kArgb; })});
    }
  }
  // Reached only by a value outside the enumerators; each case above returns.
  return {};
}

class ComposeTest : public ::testing::Test {
 protected:
  // The name depends on the index alone, so a second call with the same index replaces the file
  // behind a path already in a list.
  std::string Put(int index, const Bytes& bytes) {
    const std::string path = (dir_ / ("source" + std::to_string(index) + ".bmp")).string();
    testkit::WriteFile(path, bytes);
    return path;
  }

  // List position and file index agree, which lets a test change list[i] by calling Put(i, ...).
  // Empty bytes still go through Put, so that entry is an empty file, not a missing one.
  TStringList Sources(const std::vector<Bytes>& files) {
    TStringList list;
    for (std::size_t i = 0; i < files.size(); ++i) list.Add(Put(static_cast<int>(i), files[i]));
    return list;
  }

  // Every pixel of cell `cell` (w × h) is `expected`.
  static void ExpectCell(const TBitmap& strip, int cell, int w, int h, Pixel expected) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // Cells lie side by side from the left: cell 2 of width 3 covers strip columns 6 to 8.
        EXPECT_EQ(StoredPixel(strip, cell * w + x, y), expected)
            << "cell " << cell << " at " << x << "," << y;
      }
    }
  }

  testkit::TScratchDir scratch_;
  // Must stay below scratch_: members are initialised in declaration order, and this reference is
  // bound through it.
  const fs::path& dir_ = scratch_.Path();
};

struct SourceSpec {
  Kind kind;
  int w;
  int h;
};

// The cells list holds one expected pixel for each source, in the same order. The test loops over
// cells, so a shorter list would leave the last cells unchecked.
struct StripCase {
  const char* name;
  std::vector<SourceSpec> sources;
  TAlphaFormat strip_alpha;
  std::vector<Pixel> cells;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const StripCase& c, std::ostream* os) {
  *os << c.name;
}

class ComposeCellsTest : public ComposeTest, public ::testing::WithParamInterface<StripCase> {};

TEST_P(ComposeCellsTest, FillsEveryCell) {
  const StripCase& c = GetParam();
  std::vector<Bytes> files;
  for (const auto& s : c.sources) files.push_back(Source(s.kind, s.w, s.h));
  const TStringList list = Sources(files);
  TBitmap strip;
  ComposeGlyphStrip(list, strip);

  const int w = c.sources[0].w;
  const int h = c.sources[0].h;
  // Fatal on purpose: the cell checks below read columns up to this width. Four sources 3 wide
  // must give 12, even when later ones are 7, 1 or 2 wide.
  ASSERT_EQ(strip.Width(), static_cast<int>(c.sources.size()) * w);
  ASSERT_EQ(strip.Height(), h);
  EXPECT_EQ(strip.PixelFormat(), pfDevice);
  // Set by the first source alone: afDefined in the cases that start with a plain 32-bit file,
  // afIgnored in those that start with a 24-bit or bit-field one.
  EXPECT_EQ(strip.AlphaFormat(), c.strip_alpha);
  EXPECT_EQ(strip.TransparentMode(), tmAuto);
  for (std::size_t i = 0; i < c.cells.size(); ++i) {
    ExpectCell(strip, static_cast<int>(i), w, h, c.cells[i]);
  }
}

// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Sources, ComposeCellsTest,
    ::testing::Values(
        StripCase{"all_32_bit_premultiplied_once",
                  {{k32, 3, 2}, {k32, 3, 2}, {k32, 3, 2}, {k32, 3, 2}},
                  afDefined,
                  {kPremultiplied, kPremultiplied, kPremultiplied, kPremultiplied}},
        StripCase{"first_24_bit_then_32_bit",
                  {{k24, 3, 2}, {k32, 3, 2}, {k32, 3, 2}, {k32, 3, 2}},
                  afIgnored,
                  {kOpaque24, kPremultiplied, kPremultiplied, kPremultiplied}},
        StripCase{"first_32_bit_then_24_bit",
                  {{k32, 3, 2}, {k24, 3, 2}, {k32, 3, 2}, {k24, 3, 2}},
                  afDefined,
                  {kPremultiplied, kOpaque24, kPremultiplied, kOpaque24}},
        // Bytes 0–2 premultiplied by byte 3, then read with red and blue swapped.
        StripCase{"bit_fields_after_32_bit",
                  {{k32, 3, 2}, {kFields, 3, 2}, {k24, 3, 2}, {kFields, 3, 2}},
                  afDefined,
                  {kPremultiplied, {25, 50, 100, 128}, kOpaque24, {25, 50, 100, 128}}},
        // A bit-field image sets no alpha mode, so it is copied straight until a
        // plain 32-bit source has switched the work bitmap.
        StripCase{"bit_fields_first",
                  {{kFields, 3, 2}, {k32, 3, 2}, {kFields, 3, 2}, {k24, 3, 2}},
                  afIgnored,
                  {{50, 100, 200, 128}, kPremultiplied, {25, 50, 100, 128}, kOpaque24}},
        // Later sizes never change the strip; each source fills its cell whole.
        StripCase{"later_sources_of_other_sizes",
                  {{k32, 3, 2}, {k32, 7, 5}, {k24, 1, 1}, {k32, 2, 9}},
                  afDefined,
                  {kPremultiplied, kPremultiplied, kOpaque24, kPremultiplied}},
        // The list's count is the cell count.
        StripCase{
            "two_sources", {{k24, 2, 2}, {k32, 2, 2}}, afIgnored, {kOpaque24, kPremultiplied}},
        StripCase{"six_sources",
                  {{k24, 1, 1}, {k24, 1, 1}, {k24, 1, 1}, {k24, 1, 1}, {k24, 1, 1}, {k32, 1, 1}},
                  afIgnored,
                  {kOpaque24, kOpaque24, kOpaque24, kOpaque24, kOpaque24, kPremultiplied}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ComposeTest, ScalesALargerSourceIntoItsCell) {
  // Pixel (x, y) of the second source has blue x and green y.
  const Bytes big = testkit::Bmp24(6, 4, [](int x, int y) { return std::uint32_t(y << 8 | x); });
  const TStringList list = Sources({Source(k24, 3, 2), big});
  TBitmap strip;
  ComposeGlyphStrip(list, strip);
  ASSERT_EQ(strip.Width(), 6);
  // Destination column d of 3 samples ((2d + 1)·6) / 6 = 2d + 1; row r of 2 samples 2r + 1.
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      // Strip column 3 + x is column x of the second cell. Its bottom right pixel, x = 2 and y =
      // 1, comes from source pixel (5, 3), so blue is 5 and green 3.
      EXPECT_EQ(StoredPixel(strip, 3 + x, y),
                (Pixel{std::uint8_t(2 * x + 1), std::uint8_t(2 * y + 1), 0, 255}));
    }
  }
}

// The first source gives a cell of 0 × 0, so the three valid files after it have nothing to fill,
// and no exception is raised.
TEST_F(ComposeTest, EmptyFirstSourceLeavesTheStripEmpty) {
  const TStringList list = Sources({{}, Source(k32, 2, 2), Source(k24, 3, 3), Source(k32, 1, 1)});
  TBitmap strip;
  ComposeGlyphStrip(list, strip);
  EXPECT_TRUE(strip.Empty());
  EXPECT_EQ(strip.Width(), 0);
  EXPECT_EQ(strip.Height(), 0);
  EXPECT_EQ(strip.AlphaFormat(), afIgnored);

  const std::string out = (dir_ / "emotion_glyph.bmp").string();
  strip.SaveToFile(out);
  EXPECT_EQ(fs::file_size(out), 0u);
}

TEST_F(ComposeTest, EachCompositionReadsTheFilesAsTheyAreThen) {
  const TStringList list = Sources({Source(k24, 2, 2), Source(k24, 2, 2)});
  TBitmap first;
  ComposeGlyphStrip(list, first);
  ExpectCell(first, 1, 2, 2, kOpaque24);

  // Replaces source1.bmp under the path the list already holds. 0x010203 is red 1, green 2, blue
  // 3, stored as 3, 2, 1.
  Put(1, testkit::Bmp24(2, 2, [](int, int) { return 0x010203u; }));
  TBitmap second;
  ComposeGlyphStrip(list, second);
  ExpectCell(second, 0, 2, 2, kOpaque24);
  ExpectCell(second, 1, 2, 2, {3, 2, 1, 255});
  // The earlier strip owns its pixels: neither the new file nor the second composition may change
  // it.
  ExpectCell(first, 1, 2, 2, kOpaque24);
}

struct FailureCase {
  const char* name;
  Bytes third;  // empty: the file is missing
  const char* class_name;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class ComposeFailureTest : public ComposeTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ComposeFailureTest, FirstFailurePropagatesAndAFreshAttemptSucceeds) {
  const FailureCase& c = GetParam();
  const TStringList list =
      Sources({Source(k32, 2, 2), Source(k32, 2, 2), c.third, Source(k32, 2, 2)});
  // Sources has written an empty file here. An empty file loads as an empty image without an
  // error, so it has to be removed to make opening fail.
  if (c.third.empty()) fs::remove(list[2]);

  std::string expected_message;
  if (c.third.empty()) {
    // The message carries the expanded path and the system's error, so it is built from the list
    // entry and not from a constant.
    expected_message = FOpenErrorMessage(ExpandFileName(list[2]), ENOENT);
  } else if (std::string(c.class_name) == "EReadError") {
    expected_message = SReadError;
  } else {
    expected_message = SInvalidBitmap;
  }

  TBitmap strip;
  try {
    ComposeGlyphStrip(list, strip);
    // FAIL returns from the test, so the second attempt below runs only after the expected
    // exception.
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), c.class_name);
    EXPECT_EQ(e.Message(), expected_message);
  }

  // Nothing of the failed attempt carries over to the next one.
  Put(2, Source(k24, 2, 2));
  TBitmap again;
  ComposeGlyphStrip(list, again);
  ASSERT_EQ(again.Width(), 8);
  // The first source is still 32-bit, and the repaired third one is 24-bit: its cell is opaque
  // while its neighbours are premultiplied.
  EXPECT_EQ(again.AlphaFormat(), afDefined);
  ExpectCell(again, 1, 2, 2, kPremultiplied);
  ExpectCell(again, 2, 2, 2, kOpaque24);
  ExpectCell(again, 3, 2, 2, kPremultiplied);
}

// The short file has the BM signature but ends after five bytes, inside the header, so reading
// fails. The 64 bytes of x are enough for the 54 bytes of headers but carry the wrong signature,
// so the format is refused instead.
INSTANTIATE_TEST_SUITE_P(AtThirdSource, ComposeFailureTest,
                         ::testing::Values(FailureCase{"missing", {}, "EFOpenError"},
                                           FailureCase{"short", {'B', 'M', 0, 0, 0}, "EReadError"},
                                           FailureCase{"not_a_bitmap", Bytes(64, 'x'),
                                                       "EInvalidGraphic"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace glyphstrip
