// RLE8 and RLE4 decoding against small hand-worked images. Each expected
// image is drawn top row first: a hex digit is the palette entry written
// there, 'K' a written black pixel, '.' a pixel the stream never wrote.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "composer/bmp/bmp_reader.h"
#include "testing/bmp_builder.h"

namespace glyphstrip {
namespace {

using testkit::BmpLayout;
using testkit::BuildBmp;
using testkit::Bytes;

// The tables below draw each expected image as three strings of five characters, so changing
// either size means working them out again. Five is odd, so a full RLE4 row ends in the middle of
// a byte.
constexpr int kWidth = 5;
constexpr int kHeight = 3;
// Indexes 4 and up lie past the table; the cases reach them with 9, 200 and the nibble 0xF.
constexpr std::uint32_t kPaletteEntries = 4;

// Entry i is never black and never equal to another: 0x00RRGGBB.
std::uint32_t PaletteColour(std::uint32_t i) {
  // Entry 0 is 0x221101 and entry 3 is 0x221104: the entries differ in the blue byte alone.
  return 0x220000u | 0x1100u | (i + 1);
}

// Takes the four bytes as blue, green, red, alpha. '?' marks what no expected image contains: a
// partly transparent black, a colour whose alpha is not 255, or a colour outside the table. Such a
// pixel then shows up in the string comparison.
char Describe(const std::uint8_t* p) {
  if (p[0] == 0 && p[1] == 0 && p[2] == 0) return p[3] == 0 ? '.' : p[3] == 255 ? 'K' : '?';
  if (p[3] != 255) return '?';
  for (std::uint32_t i = 0; i < kPaletteEntries; ++i) {
    const std::uint32_t c = PaletteColour(i);
    if (p[0] == (c & 0xFF) && p[1] == ((c >> 8) & 0xFF) && p[2] == ((c >> 16) & 0xFF)) {
      return "0123456789ABCDEF"[i];
    }
  }
  return '?';
}

// Wraps the stream in a complete BMP, so the reader's header checks run too, and turns the decoded
// image into text for comparison.
std::vector<std::string> Decode(const Bytes& stream, bool four_bit,
                                std::optional<std::uint32_t> image_size = std::nullopt) {
  BmpLayout s;
  s.width = kWidth;
  s.height = kHeight;
  // Depth and compression must change together: 8 goes with 1 and 4 with 2, and the reader refuses
  // the crossed pairs.
  s.bits_per_pixel = four_bit ? 4 : 8;
  s.compression = four_bit ? 2 : 1;
  s.colors_used = kPaletteEntries;
  for (std::uint32_t i = 0; i < kPaletteEntries; ++i) s.palette.push_back(PaletteColour(i));
  s.pixels = stream;
  s.image_size = image_size;
  const auto image = ReadBmp(BuildBmp(s));
  // The decoded image is 32 bits deep whatever the file's depth, which is why Describe is given a
  // pixel every 4 bytes; the stride is 5 × 4 = 20.
  EXPECT_EQ(image->bits_per_pixel, 32);
  EXPECT_EQ(image->stride, static_cast<std::size_t>(kWidth) * 4);
  std::vector<std::string> rows;
  // Row 0 is the top of the picture, but the stream fills the bottom row first, so the first row
  // of a stream is the last string of `expected`.
  for (int y = 0; y < image->height; ++y) {
    std::string row;
    for (int x = 0; x < image->width; ++x) row += Describe(image->Row(y) + x * 4);
    rows.push_back(row);
  }
  return rows;
}

struct RleCase {
  const char* name;
  Bytes stream;
  std::vector<std::string> expected;  // top row first
};

void PrintTo(const RleCase& c, std::ostream* os) {
  *os << c.name;
}

// Two suites share one parameter type so that each table runs with its own depth; the same bytes
// mean different pixels in RLE8 and RLE4.
class Rle8Test : public ::testing::TestWithParam<RleCase> {};
class Rle4Test : public ::testing::TestWithParam<RleCase> {};

TEST_P(Rle8Test, Decodes) {
  EXPECT_EQ(Decode(GetParam().stream, false), GetParam().expected);
}
TEST_P(Rle4Test, Decodes) {
  EXPECT_EQ(Decode(GetParam().stream, true), GetParam().expected);
}

auto CaseName = [](const auto& info) { return std::string(info.param.name); };

// A nonzero first byte repeats the index after it; zero starts an escape: 0 ends the line, 1 ends
// the bitmap, 2 moves by two further bytes, 3 and up copies that many indexes. In
// "DeltaMovesRightAndUp", {1, 1} leaves x at 1, the move by 2 and 1 gives x 3 on the second row,
// and {1, 2} writes there. A clipped literal is still consumed whole with its pad byte, or the
// next command would be read from the wrong place.
INSTANTIATE_TEST_SUITE_P(
    Streams, Rle8Test,
    ::testing::Values(
        RleCase{"RunsAndEndOfLine",
                {3, 1, 2, 2, 0, 0, 5, 3, 0, 0, 1, 0, 0, 1},
                {"0....", "33333", "11122"}},
        // A run does not wrap onto the next row.
        RleCase{"RunPastRowEndIsClipped", {7, 1, 0, 0, 2, 2, 0, 1}, {".....", "22...", "11111"}},
        RleCase{
            "LiteralOddCountIsPadded", {0, 3, 1, 2, 3, 0, 2, 0, 0, 1}, {".....", ".....", "12300"}},
        RleCase{"LiteralEvenCountHasNoPad",
                {0, 4, 1, 2, 3, 0, 1, 2, 0, 1},
                {".....", ".....", "12302"}},
        RleCase{"LiteralPastRowEndIsClipped",
                {0, 7, 1, 2, 3, 1, 2, 3, 1, 0, 0, 0, 1, 2, 0, 1},
                {".....", "2....", "12312"}},
        // What falls past the row is not written into the row below it.
        RleCase{"LiteralPastRowEndOnAnUpperRowIsClipped",
                {0, 0, 0, 7, 1, 2, 3, 1, 2, 3, 1, 0, 0, 1},
                {".....", "12312", "....."}},
        RleCase{
            "DeltaMovesRightAndUp", {1, 1, 0, 2, 2, 1, 1, 2, 0, 1}, {".....", "...2.", "1...."}},
        RleCase{"DeltaPastRightEdgeDropsTheRestOfTheRow",
                {0, 2, 9, 0, 1, 1, 0, 0, 1, 2, 0, 1},
                {".....", "2....", "....."}},
        RleCase{"DeltaPastTopRowStops", {0, 2, 0, 5, 1, 1}, {".....", ".....", "....."}},
        RleCase{"EndOfLinePastTopRowStops",
                {1, 1, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 1, 1},
                {"1....", "1....", "1...."}},
        RleCase{"EndOfBitmapStops", {1, 1, 0, 1, 1, 2}, {".....", ".....", "1...."}},
        RleCase{"DataEndsInsideACommand", {2, 1, 3}, {".....", ".....", "11..."}},
        RleCase{"DataEndsInsideADelta", {2, 1, 0, 2, 1}, {".....", ".....", "11..."}},
        RleCase{"LiteralCutShortWritesWhatIsPresent", {0, 5, 1, 2}, {".....", ".....", "12..."}},
        RleCase{
            "IndexPastPaletteIsBlack", {2, 9, 0, 3, 0, 200, 1, 0}, {".....", ".....", "KK0K1"}}),
    CaseName);

// A run byte holds two indexes, high nibble first: {5, 0x12} gives 1 2 1 2 1. In
// "DeltaAndEndOfLine" the stream simply stops after its last run, with no end-of-bitmap escape,
// and what was written stands.
INSTANTIATE_TEST_SUITE_P(
    Streams, Rle4Test,
    ::testing::Values(
        RleCase{"RunAlternatesNibbles", {5, 0x12, 0, 1}, {".....", ".....", "12121"}},
        RleCase{
            "RunPastRowEndIsClipped", {9, 0x12, 0, 0, 2, 0x33, 0, 1}, {".....", "33...", "12121"}},
        // Three indexes fill two bytes: no pad.
        RleCase{"LiteralOddCountEvenBytes",
                {0, 3, 0x12, 0x30, 2, 0x33, 0, 1},
                {".....", ".....", "12333"}},
        // Five indexes fill three bytes, padded to four.
        RleCase{"LiteralOddBytesArePadded",
                {0, 5, 0x12, 0x31, 0x20, 0, 0, 0, 1, 0x11, 0, 1},
                {".....", "1....", "12312"}},
        RleCase{"LiteralPastRowEndOnAnUpperRowIsClipped",
                {0, 0, 0, 7, 0x12, 0x31, 0x23, 0x10, 0, 1},
                {".....", "12312", "....."}},
        RleCase{"DeltaAndEndOfLine",
                {0, 2, 4, 0, 1, 0x20, 0, 0, 0, 2, 1, 1, 2, 0x30},
                {".30..", ".....", "....2"}},
        RleCase{"LiteralCutShortWritesWhatIsPresent", {0, 5, 0x12}, {".....", ".....", "12..."}},
        RleCase{"IndexPastPaletteIsBlack", {3, 0xF1}, {".....", ".....", "K1K.."}}),
    CaseName);

TEST(RleByteCount, HeaderImageSizeLimitsTheStream) {
  // Two runs and an end marker, six bytes. A declared size of 2 lets the first run through and
  // hides the rest.
  const Bytes stream = {2, 1, 2, 2, 0, 1};
  EXPECT_EQ(Decode(stream, false, 2), (std::vector<std::string>{".....", ".....", "11..."}));
  // Zero: the size an uncompressed 8-bit image would have (8 × 3 bytes).
  EXPECT_EQ(Decode(stream, false, 0), (std::vector<std::string>{".....", ".....", "1122."}));
}

TEST(RleImage, IsHeldInTheDisplayFormat) {
  BmpLayout s;
  s.width = 2;
  s.height = 1;
  s.bits_per_pixel = 8;
  s.compression = 1;
  s.palette = {0x102030, 0x405060};
  s.colors_used = 2;
  s.pixels = {2, 1, 0, 1};
  const auto image = ReadBmp(BuildBmp(s));
  EXPECT_EQ(image->pixel_format, pfDevice);
  EXPECT_TRUE(image->decoded_from_rle);
  // The fourth byte of each pixel is 255 here, yet it does not count as an alpha channel.
  EXPECT_FALSE(image->HasAlphaBytes());
  // The file's own depth is still reported, although the pixels are now 32 bits deep.
  EXPECT_EQ(image->file_bits_per_pixel, 8);
  EXPECT_EQ(image->compression, 1u);
  EXPECT_EQ(image->masks[0].mask, 0xFF0000u);
  EXPECT_EQ(image->masks[2].mask, 0xFFu);
  const std::uint8_t* p = image->Row(0);
  EXPECT_EQ((Bytes(p, p + 8)), (Bytes{0x60, 0x50, 0x40, 255, 0x60, 0x50, 0x40, 255}));
}

}  // namespace
}  // namespace glyphstrip
