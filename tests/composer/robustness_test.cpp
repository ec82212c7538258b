// Hostile files: sizes far beyond the file or beyond the arithmetic, RLE
// streams that try to write outside the image or to spin, colour indexes
// past the table, and every truncation of a few valid files.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/compose/compose_glyph_strip.h"
#include "testing/bmp_builder.h"
#include "testing/pixel_probe.h"
#include "testing/scratch_dir.h"

namespace glyphstrip {
namespace {

using testkit::BmpLayout;
using testkit::BuildBmp;
using testkit::Bytes;
using testkit::PackRows;
using Pixel = testkit::TPixel;
using testkit::DrawnPixel;
using testkit::StoredPixel;

// Feeds hand-built BMP bytes to TBitmap and checks that each file loads with the expected pixels
// or raises the expected exception class. Small builders make the bytes, Load turns the result
// into a TOutcome, and a case's own check then reads pixels from the bitmap. A second suite writes
// oversized images to disk and expects ComposeGlyphStrip to refuse them with ENOMEM and leave the
// strip empty. A third cuts valid files at each length from one byte up and compares what loads
// with a padded or whole reference.
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
// Alpha is 0 here and 255 in kBlack, so a pixel the decoder skipped can be told from one it wrote
// as black.
constexpr Pixel kUnwritten{0, 0, 0, 0};
constexpr Pixel kBlack{0, 0, 0, 255};

// Palette entry i is B = 10·i + 1, G = 10·i + 2, R = 10·i + 3.
std::vector<std::uint32_t> Palette(int n) {
  std::vector<std::uint32_t> p;
  for (int i = 0; i < n; ++i) {
    const auto c = static_cast<std::uint32_t>(10 * i);
    // The packed form is 0x00RRGGBB, so entry 1 is 0x0D0C0B, that is R 13, G 12, B 11. Up to entry
    // 25 each channel stays within a byte.
    p.push_back((c + 3) << 16 | (c + 2) << 8 | (c + 1));
  }
  return p;
}
// The value Palette(n) gives entry i, as it is read back from a bitmap: B, G, R, then full alpha.
// Colour(1) is 11, 12, 13, 255.
Pixel Colour(int i) {
  const auto c = static_cast<std::uint8_t>(10 * i);
  return {static_cast<std::uint8_t>(c + 1), static_cast<std::uint8_t>(c + 2),
          static_cast<std::uint8_t>(c + 3), 255};
}

// A header that declares a size; the pixels hold only `pixel_bytes` bytes.
Bytes Declaring(std::int32_t width, std::int32_t height, std::uint16_t bits,
                std::uint32_t compression = 0, std::size_t pixel_bytes = 0, int colours = 0) {
  // The declared size and the number of pixel bytes are independent, which lets a tiny file claim
  // a huge image. With colours left at 0 the palette is empty and the colour count is 0.
  return BuildBmp({.width = width,
                   .height = height,
                   .bits_per_pixel = bits,
                   .compression = compression,
                   .colors_used = static_cast<std::uint32_t>(colours),
                   .palette = Palette(colours),
                   .pixels = Bytes(pixel_bytes, 0)});
}

Bytes CoreDeclaring(std::uint16_t width, std::uint16_t height, std::uint16_t bits) {
  // A 12-byte core header stores width and height in 16 bits, hence the parameter types, and 65535
  // is the largest size it can declare.
  return BuildBmp({.header_size = 12, .width = width, .height = height, .bits_per_pixel = bits});
}

Bytes Rle8(int width, int height, Bytes stream, int colours = 4) {
  // The stream goes in as given, with no end-of-bitmap marker added, so a case can stop in the
  // middle of a code.
  return BuildBmp({.width = width,
                   .height = height,
                   .bits_per_pixel = 8,
                   .compression = 1,
                   .colors_used = static_cast<std::uint32_t>(colours),
                   .palette = Palette(colours),
                   .pixels = std::move(stream)});
}

Bytes Rle4(int width, int height, Bytes stream) {
  // The table has four entries, so a nibble of 4 or more is an index past it.
  return BuildBmp({.width = width,
                   .height = height,
                   .bits_per_pixel = 4,
                   .compression = 2,
                   .colors_used = 4,
                   .palette = Palette(4),
                   .pixels = std::move(stream)});
}

Bytes Repeated(const Bytes& unit, std::size_t times, const Bytes& tail = {}) {
  Bytes out;
  for (std::size_t i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// Rows from the top of an image held in the display format (RLE).
void ExpectRows(const TBitmap& b, const std::vector<std::vector<Pixel>>& rows) {
  // The size checks come first and stop the function, since rows[y][x] would otherwise be read out
  // of range. Row 0 is the top, but an RLE stream fills the image from the bottom, so the first
  // row it writes is the last one listed.
  ASSERT_EQ(b.Height(), static_cast<int>(rows.size()));
  for (int y = 0; y < b.Height(); ++y) {
    ASSERT_EQ(b.Width(), static_cast<int>(rows[y].size()));
    for (int x = 0; x < b.Width(); ++x) {
      EXPECT_EQ(StoredPixel(b, x, y), rows[y][x]) << "at " << x << ", " << y;
    }
  }
}

enum class TOutcome { kLoads, kEOSError, kEReadError, kEInvalidGraphic };

// Comparing names instead of enum values makes a failed assertion print the exception classes.
const char* ClassOf(TOutcome o) {
  switch (o) {
    case TOutcome::kLoads:
      return "none";
    case TOutcome::kEOSError:
      return "EOSError";
    case TOutcome::kEReadError:
      return "EReadError";
    case TOutcome::kEInvalidGraphic:
      return "EInvalidGraphic";
  }
  return "?";
}

struct THostileCase {
  const char* name;
  // Held as a function so that the file is built when its test runs, not when the cases are
  // registered.
  std::function<Bytes()> bytes;
  TOutcome expected;
  std::function<void(TBitmap&)> check = {};  // what a loaded image must hold
  friend void PrintTo(const THostileCase& c, std::ostream* os) { *os << c.name; }
};

// The class raised by loading `file` (kLoads when none), and the bitmap.
TOutcome Load(const Bytes& file, TBitmap& bitmap, std::string* message = nullptr) {
  // Catches the common base and goes by ClassName. An unknown class returns kLoads, but the
  // failure recorded just before still fails the test. The message is written only when something
  // was raised.
  try {
    bitmap.LoadFromMemory(file);
    return TOutcome::kLoads;
  } catch (const Exception& e) {
    if (message) *message = e.Message();
    const std::string name = e.ClassName();
    if (name == "EOSError") return TOutcome::kEOSError;
    if (name == "EReadError") return TOutcome::kEReadError;
    if (name == "EInvalidGraphic") return TOutcome::kEInvalidGraphic;
    ADD_FAILURE() << "unexpected " << name << ": " << e.Message();
    return TOutcome::kLoads;
  }
}

class HostileFileTest : public ::testing::TestWithParam<THostileCase> {};

TEST_P(HostileFileTest, LoadsOrRaisesItsClass) {
  const THostileCase& c = GetParam();
  TBitmap bitmap;
  std::string message;
  const TOutcome got = Load(c.bytes(), bitmap, &message);
  // Stops here on a mismatch, so a check never reads pixels from a bitmap that failed to load.
  ASSERT_STREQ(ClassOf(got), ClassOf(c.expected)) << message;
  // Each EOSError case in the table is a size refusal, so the text must be the one for ENOMEM.
  if (got == TOutcome::kEOSError) {
    EXPECT_EQ(message, OSErrorMessage(ENOMEM));
  }
  if (got == TOutcome::kLoads && c.check) c.check(bitmap);
}

std::vector<THostileCase> HostileCases() {
  // At 8 bits, 32768 x 32768 is exactly 2^30 bytes and must load. One more row adds 32768 bytes,
  // and one more column pads each row from 32769 to 32772 bytes, so both go past the limit.
  return {
      // Sizes beyond what the file holds or the 1 GiB rule allows.
      {"declared_60000_square_in_60_bytes",
       [] {
         Bytes b = Declaring(60000, 60000, 32, 0, 6);
         // The 60 bytes are a 14-byte file header, a 40-byte info header and 6 pixel bytes,
         // against a declared 60000 x 60000 x 4, or 14.4 billion.
         EXPECT_EQ(b.size(), 60u);
         return b;
       },
       TOutcome::kEOSError},
      {"one_row_past_one_gib", [] { return Declaring(32768, 32769, 8, 0, 0, 1); },
       TOutcome::kEOSError},
      {"one_column_past_one_gib", [] { return Declaring(32769, 32768, 8, 0, 0, 1); },
       TOutcome::kEOSError},
      {"exactly_one_gib_loads_lazily", [] { return Declaring(32768, 32768, 8, 0, 0, 1); },
       TOutcome::kLoads,
       [](TBitmap& b) {
         EXPECT_EQ(b.Width(), 32768);
         // The file holds no pixel bytes, so the index reads as 0. The top row comes last in a
         // bottom-up file, which makes its right end the pixel farthest from the data present.
         EXPECT_EQ(DrawnPixel(b, 32767, 0), Colour(0));
       }},
      // The smallest step past the rule: a row of 2^30 + 1 bytes is padded to 2^30 + 4.
      {"one_row_of_exactly_one_gib_loads_lazily", [] { return Declaring(1 << 30, 1, 8, 0, 0, 1); },
       TOutcome::kLoads,
       [](TBitmap& b) {
         EXPECT_EQ(b.Image().stride, std::size_t{1} << 30);
         EXPECT_EQ(DrawnPixel(b, (1 << 30) - 1, 0), Colour(0));
       }},
      {"one_row_four_bytes_past_one_gib", [] { return Declaring((1 << 30) + 1, 1, 8, 0, 0, 1); },
       TOutcome::kEOSError},
      {"rle8_65535_square", [] { return Declaring(65535, 65535, 8, 1, 2, 1); },
       TOutcome::kEOSError},
      {"core_header_65535_square", [] { return CoreDeclaring(65535, 65535, 24); },
       TOutcome::kEOSError},
      // Sizes whose arithmetic overflows 32 bits.
      {"width_and_height_int32_max", [] { return Declaring(kInt32Max, kInt32Max, 32); },
       TOutcome::kEOSError},
      {"top_down_height_int32_min", [] { return Declaring(16, kInt32Min, 8, 0, 0, 1); },
       TOutcome::kEOSError},
      {"row_bits_past_2_pow_32_load", [] { return Declaring(0x20000001, 1, 8, 0, 0, 1); },
       TOutcome::kLoads,
       [](TBitmap& b) {
         // A width of 2^29 + 1 at 8 bits is 2^32 + 8 bits, which 32-bit arithmetic would cut down
         // to 8. The row is 2^29 + 1 bytes, padded to 2^29 + 4.
         EXPECT_EQ(b.Image().stride, (std::size_t{1} << 29) + 4);
         EXPECT_EQ(DrawnPixel(b, 0x20000000, 0), Colour(0));
       }},
      {"row_bits_past_2_pow_32_times_rows_past_one_gib",
       [] { return Declaring(0x20000001, 2, 8, 0, 0, 1); }, TOutcome::kEOSError},
      {"one_bit_row_of_int32_max_pixels", [] { return Declaring(kInt32Max, 1, 1, 0, 0, 2); },
       TOutcome::kLoads,
       [](TBitmap& b) {
         // At one bit a pixel this widest possible row takes 2^28 bytes, well under the limit, so
         // the width alone is no reason to refuse it.
         EXPECT_EQ(b.Width(), kInt32Max);
         EXPECT_EQ(DrawnPixel(b, kInt32Max - 1, 0), Colour(0));
       }},
      // Counts that must not become allocations.
      {"colour_count_2_pow_32_minus_1",
       [] {
         // Four bytes for each declared entry would come to almost 16 GiB. The expected class is
         // EInvalidGraphic, not the out-of-memory error that an attempt to allocate them could
         // give.
         return BuildBmp({.width = 1, .height = 1, .bits_per_pixel = 8, .colors_used = 0xFFFFFFFF});
       },
       TOutcome::kEInvalidGraphic},
      {"header_size_2_pow_32_minus_16",
       [] {
         Bytes b = Declaring(1, 1, 32, 0, 4);
         // The header size is the little-endian field right after the 14-byte file header. Bytes
         // F0 FF FF FF read as 0xFFFFFFF0, so the header would run far past the end of the file.
         b[14] = 0xF0;
         b[15] = b[16] = b[17] = 0xFF;
         return b;
       },
       TOutcome::kEReadError},
      {"rle_image_size_beyond_the_file",
       [] {
         // The declared image size is ignored in favour of the two bytes present, a run of two
         // pixels of entry 1. No end marker follows, so the end of the data ends the image.
         return BuildBmp({.width = 2,
                          .height = 1,
                          .bits_per_pixel = 8,
                          .compression = 1,
                          .image_size = 0xFFFFFFFF,
                          .colors_used = 2,
                          .palette = Palette(2),
                          .pixels = {0x02, 0x01}});
       },
       TOutcome::kLoads,
       [](TBitmap& b) {
         ExpectRows(b, {{Colour(1), Colour(1)}});
       }},
      // RLE that tries to write past a row, past the image, or to spin.
      {"rle8_run_past_the_row_does_not_wrap",
       [] {
         // A run of ten in a row of four: four pixels are kept and six are dropped, leaving the
         // row above untouched.
         return Rle8(4, 2, {0x0A, 0x01, 0x00, 0x01});
       },
       TOutcome::kLoads,
       [](TBitmap& b) {
         ExpectRows(b, {{kUnwritten, kUnwritten, kUnwritten, kUnwritten},
                        {Colour(1), Colour(1), Colour(1), Colour(1)}});
       }},
      {"rle8_literal_past_the_row_does_not_wrap",
       [] {
         // Of the six literal indexes, 1, 2, 3, 1 fill the row and the last 2, 3 are dropped.
         return Rle8(4, 2, {0x00, 0x06, 1, 2, 3, 1, 2, 3, 0x00, 0x01});
       },
       TOutcome::kLoads,
       [](TBitmap& b) {
         ExpectRows(b, {{kUnwritten, kUnwritten, kUnwritten, kUnwritten},
                        {Colour(1), Colour(2), Colour(3), Colour(1)}});
       }},
      {"rle8_delta_past_the_right_edge_drops_the_run",
       [] {
         // The delta moves nine columns right, so the run of two falls outside the row. The end of
         // line then returns to column 0 of the row above, where the single pixel of entry 2
         // lands.
         return Rle8(4, 2, {0x00, 0x02, 0x09, 0x00, 0x02, 0x01, 0x00, 0x00, 0x01, 0x02});
       },
       TOutcome::kLoads,
       [](TBitmap& b) {
         ExpectRows(b, {{Colour(2), kUnwritten, kUnwritten, kUnwritten},
                        {kUnwritten, kUnwritten, kUnwritten, kUnwritten}});
       }},
      {"rle8_delta_past_the_top_stops",
       [] {
         // The delta climbs 255 rows in an image of two, so the run of four after it has no row to
         // land in.
         return Rle8(4, 2, {0x00, 0x02, 0x00, 0xFF, 0x04, 0x01});
       },
       TOutcome::kLoads,
       [](TBitmap& b) {
         ExpectRows(b, {{kUnwritten, kUnwritten, kUnwritten, kUnwritten},
                        {kUnwritten, kUnwritten, kUnwritten, kUnwritten}});
       }},
      {"rle8_end_of_line_past_the_top_stops",
       [] {
         // Two ends of line already use up both rows. The run after the third would show up in the
         // image if the row number wrapped or were clamped.
         return Rle8(2, 2, Repeated({0x00, 0x00}, 3, {0x02, 0x01}));
       },
       TOutcome::kLoads,
       [](TBitmap& b) {
         ExpectRows(b, {{kUnwritten, kUnwritten}, {kUnwritten, kUnwritten}});
       }},
      {"rle8_megabyte_of_zero_bytes_ends_at_the_top",
       [] { return Rle8(3, 2, Bytes(std::size_t{1} << 20, 0)); }, TOutcome::kLoads,
       [](TBitmap& b) {
         ExpectRows(b,
                    {{kUnwritten, kUnwritten, kUnwritten}, {kUnwritten, kUnwritten, kUnwritten}});
       }},
      {"rle8_empty_deltas_consume_their_bytes",
       [] {
         // Each delta moves by 0, 0 yet takes up its four bytes. After 100000 of them the position
         // is still column 0, where the final run puts two pixels of entry 3.
         return Rle8(3, 1, Repeated({0x00, 0x02, 0x00, 0x00}, 100000, {0x02, 0x03}));
       },
       TOutcome::kLoads,
       [](TBitmap& b) {
         ExpectRows(b, {{Colour(3), Colour(3), kUnwritten}});
       }},
      {"rle8_count_byte_without_its_value",
       [] {
         // The first pair writes one pixel. The lone count of 5 has no value byte, so nothing is
         // written for it.
         return Rle8(2, 1, {0x01, 0x01, 0x05});
       },
       TOutcome::kLoads,
       [](TBitmap& b) {
         ExpectRows(b, {{Colour(1), kUnwritten}});
       }},
      {"rle4_odd_run_past_the_row",
       [] {
         // An RLE4 run alternates the two nibbles of its value byte: 0x12 gives 1, 2, 1, 2 and so
         // on. Three of the seven pixels fit.
         return Rle4(3, 1, {0x07, 0x12, 0x00, 0x01});
       },
       TOutcome::kLoads,
       [](TBitmap& b) {
         ExpectRows(b, {{Colour(1), Colour(2), Colour(1)}});
       }},
      {"rle4_literal_cut_by_the_end_of_data",
       [] {
         // The literal promises five pixels, but its one byte holds two nibbles, so only 1 and 2
         // are written.
         return Rle4(4, 1, {0x00, 0x05, 0x12});
       },
       TOutcome::kLoads,
       [](TBitmap& b) {
         ExpectRows(b, {{Colour(1), Colour(2), kUnwritten, kUnwritten}});
       }},
      // Colour indexes past the table are black.
      {"rle8_index_past_the_table",
       [] {
         return Rle8(2, 1, {0x02, 0xC8}, 2);
       },
       TOutcome::kLoads,
       [](TBitmap& b) {
         ExpectRows(b, {{kBlack, kBlack}});
       }},
      {"rle4_index_past_the_table",
       [] {
         // The nibbles 9 and 15 are both past the four entries.
         return Rle4(2, 1, {0x02, 0x9F});
       },
       TOutcome::kLoads,
       [](TBitmap& b) {
         ExpectRows(b, {{kBlack, kBlack}});
       }},
      {"eight_bit_index_past_the_table",
       [] {
         // Index 200 lies past a table of two. The two trailing zero bytes only pad the row to
         // four.
         return BuildBmp({.width = 2,
                          .height = 1,
                          .bits_per_pixel = 8,
                          .colors_used = 2,
                          .palette = Palette(2),
                          .pixels = {1, 200, 0, 0}});
       },
       TOutcome::kLoads,
       [](TBitmap& b) {
         EXPECT_EQ(DrawnPixel(b, 0, 0), Colour(1));
         EXPECT_EQ(DrawnPixel(b, 1, 0), kBlack);
       }},
      {"one_bit_second_entry_missing",
       [] {
         // 0x40 is binary 01000000, so the first pixel uses entry 0 and the second uses entry 1,
         // which the one-entry table lacks.
         return BuildBmp({.width = 2,
                          .height = 1,
                          .bits_per_pixel = 1,
                          .colors_used = 1,
                          .palette = Palette(1),
                          .pixels = {0x40, 0, 0, 0}});
       },
       TOutcome::kLoads,
       [](TBitmap& b) {
         EXPECT_EQ(DrawnPixel(b, 0, 0), Colour(0));
         EXPECT_EQ(DrawnPixel(b, 1, 0), kBlack);
       }},
  };
}

INSTANTIATE_TEST_SUITE_P(Rows, HostileFileTest, ::testing::ValuesIn(HostileCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A first source can be a valid image yet too large to be a strip's cell.
struct TStripSizeCase {
  const char* name;
  // These bytes are written for each of the count sources, not just for the first one.
  std::function<Bytes()> first;
  int count;
  friend void PrintTo(const TStripSizeCase& c, std::ostream* os) { *os << c.name; }
};

class StripSizeTest : public ::testing::TestWithParam<TStripSizeCase> {};

TEST_P(StripSizeTest, IsRefusedBeforeTheStripIsMade) {
  const TStripSizeCase& c = GetParam();
  const testkit::TScratchDir scratch;
  TStringList sources;
  for (int i = 0; i < c.count; ++i) {
    sources.Add(scratch / ("source" + std::to_string(i) + ".bmp"));
    testkit::WriteFile(sources[i], c.first());
  }
  TBitmap strip;
  try {
    ComposeGlyphStrip(sources, strip);
    FAIL() << "no exception";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode(), ENOMEM);
    EXPECT_EQ(e.Message(), OSErrorMessage(ENOMEM));
  }
  EXPECT_TRUE(strip.Empty());
}

// Four widths of 2^29 add up to 2^31, one more than an int32 can hold. The 2^20 x 257 image takes
// about 32 MiB at one bit a pixel, but at four bytes a pixel it needs 1 GiB plus 4 MiB.
INSTANTIATE_TEST_SUITE_P(
    Rows, StripSizeTest,
    ::testing::Values(TStripSizeCase{"width_times_count_past_int32",
                                     [] { return Declaring(0x20000000, 1, 1, 0, 0, 2); }, 4},
                      TStripSizeCase{"four_cells_past_one_gib",
                                     [] { return Declaring(16384, 16384, 8, 0, 0, 1); }, 4},
                      TStripSizeCase{"one_bit_cells_in_32_bit_past_one_gib",
                                     [] { return Declaring(1 << 20, 257, 1, 0, 0, 2); }, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Every prefix of a valid file either raises EReadError (it ends before the
// pixels) or loads with the missing pixels as created.
struct TTruncationCase {
  const char* name;
  // The layout is kept instead of finished bytes because the test needs the pixel byte count and
  // the compression to know what each length should do.
  std::function<BmpLayout()> layout;
  friend void PrintTo(const TTruncationCase& c, std::ostream* os) { *os << c.name; }
};

class TruncationTest : public ::testing::TestWithParam<TTruncationCase> {};

// For uncompressed files the missing bytes are zero: the same image as the
// prefix padded with zero bytes.
void ExpectSameImage(const TImageData& got, const TImageData& want, std::size_t length) {
  ASSERT_EQ(got.width, want.width) << "length " << length;
  ASSERT_EQ(got.height, want.height) << "length " << length;
  // The sizes must match before memcmp, which reads got's length from both buffers.
  ASSERT_EQ(got.pixels.size(), want.pixels.size());
  EXPECT_EQ(std::memcmp(got.pixels.data(), want.pixels.data(), got.pixels.size()), 0)
      << "length " << length;
  EXPECT_EQ(got.palette, want.palette) << "length " << length;
}

TEST_P(TruncationTest, EveryLengthLoadsOrRaisesReadError) {
  const BmpLayout layout = GetParam().layout();
  const Bytes file = BuildBmp(layout);
  // Relies on BuildBmp putting the pixels last, so that everything before this offset is headers,
  // masks or palette.
  const std::size_t pixels_start = file.size() - layout.pixels.size();
  const bool rle = layout.compression == 1 || layout.compression == 2;

  TBitmap whole;
  ASSERT_EQ(Load(file, whole), TOutcome::kLoads);
  std::shared_ptr<const TImageData> shorter;  // the previous loadable prefix
  for (std::size_t length = 1; length <= file.size(); ++length) {
    const Bytes prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
    TBitmap bitmap;
    const TOutcome got = Load(prefix, bitmap);
    // A prefix of exactly pixels_start bytes has complete headers and no pixels, and it must
    // already load.
    if (length < pixels_start) {
      ASSERT_EQ(got, TOutcome::kEReadError) << "length " << length;
      continue;
    }
    ASSERT_EQ(got, TOutcome::kLoads) << "length " << length;
    const TImageData& image = bitmap.Image();
    if (!rle) {
      Bytes padded = prefix;
      padded.resize(file.size(), 0);
      TBitmap expected;
      ASSERT_EQ(Load(padded, expected), TOutcome::kLoads);
      ExpectSameImage(image, expected.Image(), length);
      shorter = bitmap.SharedImage();
      continue;
    }
    // An RLE prefix writes some of the whole stream's pixels and nothing
    // else, and a longer prefix keeps every pixel a shorter one wrote.
    for (const TImageData* reference : {&whole.Image(), shorter.get()}) {
      if (reference == nullptr) continue;
      for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        const std::uint8_t* p = image.pixels.data() + i;
        const std::uint8_t* q = reference->pixels.data() + i;
        if (reference == shorter.get()) std::swap(p, q);
        const bool unwritten = std::memcmp(p, kUnwritten.data(), 4) == 0;
        ASSERT_TRUE(unwritten || std::memcmp(p, q, 4) == 0)
            << "length " << length << ", byte " << i;
      }
    }
    // Sharing the image keeps its pixels alive after this pass's bitmap is destroyed.
    shorter = bitmap.SharedImage();
  }
  // The last prefix is the complete file, so its pixels must equal the whole image's.
  EXPECT_EQ(
      std::memcmp(shorter->pixels.data(), whole.Image().pixels.data(), shorter->pixels.size()), 0);
}

BmpLayout ThirtyTwoBit() {
  BmpLayout s;
  s.width = 5;
  s.height = 3;
  s.pixels = PackRows(5, 3, 32, false, [](int x, int y) {
    // The top byte runs from 64 to 244 over the 5 x 3 image, so it fits in 8 bits and is never
    // zero.
    return static_cast<std::uint32_t>(0x40 + 20 * x + 50 * y) << 24 | 0x00A05010u | (x << 4);
  });
  return s;
}

BmpLayout EightBitPalette() {
  // The indexes run from 1 to 15, so a pixel from the file differs from the zero that stands in
  // for a missing byte.
  return BmpLayout{.width = 5,
                   .height = 3,
                   .bits_per_pixel = 8,
                   .palette = Palette(256),
                   .pixels = PackRows(5, 3, 8, false, [](int x, int y) { return 1 + x + 5 * y; })};
}

BmpLayout RleEight() {
  BmpLayout s;
  s.width = 6;
  s.height = 4;
  s.bits_per_pixel = 8;
  s.compression = 1;
  s.palette = Palette(8);
  s.colors_used = 8;
  // The bottom row fills with 1, 1, 1, 2, 3, 4, the literal's odd length needing a pad byte. The
  // end of line and the delta lead to column 1 of the third row up, skipping a row. The run of 5
  // covers columns 1 to 4, the literal's 6 takes column 5, and its 7, 1, 2 fall past the edge.
  s.pixels = {0x03, 0x01, 0x00, 0x03, 0x02, 0x03, 0x04, 0x00,  // run, odd literal
              0x00, 0x00, 0x00, 0x02, 0x01, 0x01,              // end of line, delta
              0x04, 0x05, 0x00, 0x04, 0x06, 0x07, 0x01, 0x02,  // run, even literal
              0x00, 0x01};                                     // end of bitmap
  return s;
}

BmpLayout CoreFourBit() {
  // Five 4-bit indexes take three bytes, padded to four, so a cut can fall in the padding as well
  // as in the pixels.
  return BmpLayout{
      .header_size = 12,
      .width = 5,
      .height = 3,
      .bits_per_pixel = 4,
      .palette = Palette(16),
      .pixels = PackRows(5, 3, 4, false, [](int x, int y) { return (1 + x + 5 * y) & 0xF; })};
}

BmpLayout V5BitFields() {
  // The masks split 16 bits into 5 red, 6 green and 5 blue. The largest value is 0x1234 x 11, or
  // 51260, which still fits in 16 bits.
  return BmpLayout{
      .header_size = 124,
      .width = 5,
      .height = 3,
      .bits_per_pixel = 16,
      .compression = 3,
      .masks = std::array<std::uint32_t, 3>{0xF800, 0x07E0, 0x001F},
      .pixels = PackRows(5, 3, 16, false, [](int x, int y) { return 0x1234u * (x + 3 * y + 1); })};
}

BmpLayout InfoMaskBlock() {
  BmpLayout s = V5BitFields();
  // The masks now take bytes 54 to 65, ahead of the pixels, so a cut inside them must raise
  // EReadError.
  s.header_size = 40;  // the masks follow the header as a 12-byte block
  return s;
}

INSTANTIATE_TEST_SUITE_P(Files, TruncationTest,
                         ::testing::Values(TTruncationCase{"thirty_two_bit", ThirtyTwoBit},
                                           TTruncationCase{"eight_bit_palette", EightBitPalette},
                                           TTruncationCase{"rle8", RleEight},
                                           TTruncationCase{"core_header", CoreFourBit},
                                           TTruncationCase{"v5_bit_fields", V5BitFields},
                                           TTruncationCase{"mask_block", InfoMaskBlock}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace glyphstrip
