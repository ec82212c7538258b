// Reading BMP files: what each variant reports, how rows land in memory, and
// which malformed inputs fail with which exception and text.
#include "composer/bmp/bmp_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/image/pixel_convert.h"
#include "testing/bmp_builder.h"
#include "testing/scratch_dir.h"

namespace glyphstrip {
namespace {

using testkit::BmpLayout;
using testkit::BuildBmp;
using testkit::Bytes;
using testkit::PackRows;

// Taking Bytes by name lets a test write Read({}) for a file of no bytes.
std::shared_ptr<TImageData> Read(const Bytes& bytes) {
  return ReadBmp(bytes);
}

// A small image at any depth with distinct pixel values, stored bottom-up.
BmpLayout Image(std::int32_t width, std::int32_t height, std::uint16_t bits) {
  BmpLayout s;
  s.width = width;
  s.height = height;
  s.bits_per_pixel = bits;
  // Shifting a 32-bit one by 32 is undefined, so that depth gets its mask directly. At 8 bits the
  // mask is 0xFF: pixel (0, 0) becomes 0x5A and pixel (1, 0) becomes 0x5A + 37 = 0x7F.
  const std::uint32_t limit = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  s.pixels = PackRows(width, height, bits, false, [&](int x, int y) {
    return static_cast<std::uint32_t>(x * 37 + y * 101 + 0x5A5A5A5A) & limit;
  });
  return s;
}

// Turns a layout into its bit-field form, keeping pixels, palette and declared sizes. With the
// default 40-byte header the masks are a separate 12-byte block after it; with 52 bytes or more
// they lie inside the header.
BmpLayout WithMasks(BmpLayout s, std::uint32_t r, std::uint32_t g, std::uint32_t b,
                    std::uint32_t header_size = 40) {
  s.compression = 3;
  s.header_size = header_size;
  s.masks = std::array<std::uint32_t, 3>{r, g, b};
  return s;
}

// Works on a copy, as Put32 and Put16 do, so one good file can serve many rows of a table and the
// calls can be nested.
Bytes Cut(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

// Writes little-endian at an offset counted from the start of the file. With a 40-byte header, 14
// is the header size, 18 the width, 22 the height and 30 the compression; planes (26) and depth
// (28) are 16 bits wide and need Put16. A bad offset throws from at() instead of writing past the
// end.
Bytes Put32(Bytes b, std::size_t offset, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b.at(offset + k) = static_cast<std::uint8_t>(v >> (8 * k));
  return b;
}

Bytes Put16(Bytes b, std::size_t offset, std::uint16_t v) {
  b.at(offset) = static_cast<std::uint8_t>(v);
  b.at(offset + 1) = static_cast<std::uint8_t>(v >> 8);
  return b;
}

// The file's rows, top row first, each cut to the stored stride.
std::vector<Bytes> FileRowsTopDown(const BmpLayout& s, std::size_t stride) {
  // A negative height marks a top-down layout, whose rows are already in the wanted order.
  // Otherwise the order is turned round: with height 3, y 0 takes stored row 2.
  const int height = std::abs(s.height);
  std::vector<Bytes> rows;
  for (int y = 0; y < height; ++y) {
    const int row = s.height < 0 ? y : height - 1 - y;
    // `stride` must be the padded row size, and the layout must still hold height × stride pixel
    // bytes; a shortened layout would be read past its end.
    const auto* p = s.pixels.data() + static_cast<std::size_t>(row) * stride;
    rows.emplace_back(p, p + stride);
  }
  return rows;
}

// Takes the whole stride, so comparisons cover the padding bytes as well as the pixels.
std::vector<Bytes> ImageRows(const TImageData& image) {
  std::vector<Bytes> rows;
  for (int y = 0; y < image.height; ++y)
    rows.emplace_back(image.Row(y), image.Row(y) + image.stride);
  return rows;
}

// --- PixelFormat by depth and compression ---------------------------------

struct FormatCase {
  const char* name;
  Bytes file;
  TPixelFormat format;
  // The depth in memory, which for RLE is 32 and not the file's 4 or 8.
  std::uint16_t stored_bits;
};

// The stream is a lone end-of-bitmap escape, enough for tests that look at the format or expect a
// refusal. Depth and compression are separate arguments so that crossed pairs can be built.
BmpLayout Rle(std::uint16_t bits, std::uint32_t compression) {
  return BmpLayout{.width = 3,
                   .height = 2,
                   .bits_per_pixel = bits,
                   .compression = compression,
                   .pixels = {0, 1}};
}

// The 12-byte header stores width and height as 16-bit fields at 18 and 20, so patches meant for
// the 40-byte header do not fit these files.
BmpLayout Core(std::uint16_t bits) {
  BmpLayout s = Image(3, 2, bits);
  s.header_size = 12;
  return s;
}

// The format follows the compression as well as the depth. Plain 16-bit is pf15bit, but the same
// 5-5-5 masks given as bit fields make pfCustom, and only 5-6-5 is pf16bit. At 32 bits, bit fields
// give pfCustom even with the usual masks.
std::vector<FormatCase> FormatCases() {
  return {
      {"Depth1", BuildBmp(Image(3, 2, 1)), pf1bit, 1},
      {"Depth2", BuildBmp(Image(3, 2, 2)), pfCustom, 2},
      {"Depth4", BuildBmp(Image(3, 2, 4)), pf4bit, 4},
      {"Depth8", BuildBmp(Image(3, 2, 8)), pf8bit, 8},
      {"Depth16", BuildBmp(Image(3, 2, 16)), pf15bit, 16},
      {"BitFields565", BuildBmp(WithMasks(Image(3, 2, 16), 0xF800, 0x07E0, 0x001F)), pf16bit, 16},
      {"BitFields555", BuildBmp(WithMasks(Image(3, 2, 16), 0x7C00, 0x03E0, 0x001F)), pfCustom, 16},
      {"BitFields16InV5", BuildBmp(WithMasks(Image(3, 2, 16), 0xF800, 0x07E0, 0x001F, 124)),
       pf16bit, 16},
      {"Depth24", BuildBmp(Image(3, 2, 24)), pf24bit, 24},
      {"Depth32", BuildBmp(Image(3, 2, 32)), pf32bit, 32},
      {"BitFields32", BuildBmp(WithMasks(Image(3, 2, 32), 0xFF0000, 0xFF00, 0xFF)), pfCustom, 32},
      {"Rle8", BuildBmp(Rle(8, 1)), pfDevice, 32},
      {"Rle4", BuildBmp(Rle(4, 2)), pfDevice, 32},
      {"CoreHeader8", BuildBmp(Core(8)), pf8bit, 8},
      {"CoreHeader24", BuildBmp(Core(24)), pf24bit, 24},
      {"ZeroBytes", {}, pfDevice, 32},
  };
}

void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << c.name;
}

class PixelFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(PixelFormatTest, ReportsFormatAndStoredDepth) {
  const auto image = Read(GetParam().file);
  EXPECT_EQ(image->pixel_format, GetParam().format);
  EXPECT_EQ(image->bits_per_pixel, GetParam().stored_bits);
  // The image made from zero bytes is pfDevice too but was never decoded from RLE; the width test
  // sets it apart.
  EXPECT_EQ(image->decoded_from_rle, GetParam().format == pfDevice && image->width > 0);
}

INSTANTIATE_TEST_SUITE_P(AllRows, PixelFormatTest, ::testing::ValuesIn(FormatCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// No bytes at all is a valid, empty image, whereas a single byte is already a read error.
TEST(BmpReader, ZeroBytesGiveAnEmptyImage) {
  const auto image = Read({});
  EXPECT_EQ(image->width, 0);
  EXPECT_EQ(image->height, 0);
  EXPECT_TRUE(image->Empty());
}

// --- malformed input ------------------------------------------------------

struct ErrorCase {
  // Each row names the exact exception class and the full text, since both are compared.
  const char* name;
  Bytes file;
  std::string error_class;
  std::string message;
};

const std::string kRead(SReadError);
const std::string kInvalid(SInvalidBitmap);
const std::string kNoMemory = OSErrorMessage(ENOMEM);

// The file built from this is 14 + 40 + 16 = 70 bytes with no colour table. The cuts and patches
// in ErrorCases count on that 40-byte header.
BmpLayout Small() {
  return Image(2, 2, 32);
}

// Lets a table row alter a layout inside one expression. `change` is a plain function pointer, so
// a lambda passed here cannot capture anything.
BmpLayout Field(BmpLayout s, void (*change)(BmpLayout&)) {
  change(s);
  return s;
}

// Leaves the colours-used field alone, so at 8 bits the header still implies 256 entries however
// few are given.
BmpLayout Palette8(std::size_t entries) {
  BmpLayout s = Image(2, 2, 8);
  s.palette.assign(entries, 0x123456);
  return s;
}

// 60000 × 60000 × 4 bytes, far past the 1 GiB limit, in a 60-byte file.
Bytes HugeImageFile() {
  return BuildBmp(Field(Small(), [](BmpLayout& s) {
    s.width = 60000;
    s.height = 60000;
    // Six bytes after the 54 of the two headers make the file 60 bytes long.
    s.pixels.assign(6, 0);
  }));
}

// Three outcomes are told apart: EReadError when the bytes run out, EInvalidGraphic when a field
// holds a refused value, and EOSError when the image is too large to create. Several rows break
// more than one rule and so pin the order of the checks. The height 0x80000000 has no positive
// 32-bit counterpart; it is expected to fail as too large, not as an invalid field.
std::vector<ErrorCase> ErrorCases() {
  const Bytes good = BuildBmp(Small());
  Bytes not_bm = good;
  // The first letter stays right, so the second must be checked as well.
  not_bm[1] = 'A';
  // Exactly one file header long: the signature has to be refused before the info header is asked
  // for, because running out of bytes there would give EReadError instead.
  Bytes fourteen_not_bm(14, 0);
  fourteen_not_bm[0] = 'X';
  return {
      {"OneByte", {'B'}, "EReadError", kRead},
      {"ThirteenBytes", Cut(good, 13), "EReadError", kRead},
      {"FourteenBytesNotBM", fourteen_not_bm, "EInvalidGraphic", kInvalid},
      {"NotBM", not_bm, "EInvalidGraphic", kInvalid},
      {"EndsAfterFileHeader", Cut(good, 14), "EReadError", kRead},
      {"EndsInsideHeaderSize", Cut(good, 16), "EReadError", kRead},
      {"EndsInsideInfoHeader", Cut(good, 40), "EReadError", kRead},
      {"EndsInsideCoreHeader", Cut(BuildBmp(Core(24)), 20), "EReadError", kRead},
      {"HeaderSize0", Put32(good, 14, 0), "EInvalidGraphic", kInvalid},
      {"HeaderSizeBeyondFile", Put32(good, 14, 0xFFFFFFFF), "EReadError", kRead},
      {"V5HeaderCutShort",
       Cut(BuildBmp(Field(Small(), [](BmpLayout& s) { s.header_size = 124; })), 100), "EReadError",
       kRead},
      {"Planes0", Put16(good, 26, 0), "EInvalidGraphic", kInvalid},
      {"Planes2", Put16(good, 26, 2), "EInvalidGraphic", kInvalid},
      {"Depth0", Put16(good, 28, 0), "EInvalidGraphic", kInvalid},
      {"Depth3", Put16(good, 28, 3), "EInvalidGraphic", kInvalid},
      {"Depth64", Put16(good, 28, 64), "EInvalidGraphic", kInvalid},
      {"Compression4", Put32(good, 30, 4), "EInvalidGraphic", kInvalid},
      {"Rle8AtDepth4", BuildBmp(Rle(4, 1)), "EInvalidGraphic", kInvalid},
      {"Rle4AtDepth8", BuildBmp(Rle(8, 2)), "EInvalidGraphic", kInvalid},
      {"BitFieldsAtDepth24", BuildBmp(WithMasks(Image(2, 2, 24), 0xFF0000, 0xFF00, 0xFF)),
       "EInvalidGraphic", kInvalid},
      {"BitFieldsHeader44", BuildBmp(WithMasks(Small(), 0xFF0000, 0xFF00, 0xFF, 44)),
       "EInvalidGraphic", kInvalid},
      {"Width0", Put32(good, 18, 0), "EInvalidGraphic", kInvalid},
      {"WidthNegative", Put32(good, 18, static_cast<std::uint32_t>(-2)), "EInvalidGraphic",
       kInvalid},
      {"Height0", Put32(good, 22, 0), "EInvalidGraphic", kInvalid},
      {"CoreWidth0", Put16(BuildBmp(Core(24)), 18, 0), "EInvalidGraphic", kInvalid},
      {"TopDownRle", Put32(BuildBmp(Rle(8, 1)), 22, static_cast<std::uint32_t>(-2)),
       "EInvalidGraphic", kInvalid},
      {"MaskBlockCutShort", Cut(BuildBmp(WithMasks(Small(), 0xFF0000, 0xFF00, 0xFF)), 62),
       "EReadError", kRead},
      {"ColorTableCutShort",
       BuildBmp(Field(Palette8(10),
                      [](BmpLayout& s) {
                        s.pixels.clear();
                        // With no usable offset the table's length comes from the depth: 256
                        // entries of 4 bytes are needed and 40 bytes are there.
                        s.pixel_offset = 0;
                      })),
       "EReadError", kRead},
      {"CoreColorTableCutShort",
       BuildBmp(Field(Core(8),
                      [](BmpLayout& s) {
                        // Core entries take 3 bytes, so 100 of them fill 300 of the 768 bytes that
                        // 8-bit depth calls for.
                        s.palette.assign(100, 0);
                        s.pixels.clear();
                      })),
       "EReadError", kRead},
      // Fields are checked before the colour table is read, and the table
      // before the image is created.
      {"BadFieldBeforeShortTable",
       Put16(BuildBmp(Field(Palette8(10), [](BmpLayout& s) { s.pixels.clear(); })), 26, 0),
       "EInvalidGraphic", kInvalid},
      {"ShortTableBeforeHugeImage",
       Put32(
           Put32(BuildBmp(Field(Palette8(10), [](BmpLayout& s) { s.pixels.clear(); })), 18, 60000),
           22, 60000),
       "EReadError", kRead},
      {"HugeImageIn60Bytes", HugeImageFile(), "EOSError", kNoMemory},
      {"MostNegativeHeight", Put32(good, 22, 0x80000000u), "EOSError", kNoMemory},
  };
}

// Without this, gtest would print a failing parameter as raw bytes instead of its name.
void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << c.name;
}

class MalformedTest : public ::testing::TestWithParam<ErrorCase> {};

// Catching the base class and comparing ClassName() lets one body serve all the rows. An exception
// outside that hierarchy is not caught here and is reported by gtest as a failure.
TEST_P(MalformedTest, RaisesTheRightErrorWithItsText) {
  try {
    Read(GetParam().file);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), GetParam().error_class.c_str());
    EXPECT_EQ(e.Message(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(AllRows, MalformedTest, ::testing::ValuesIn(ErrorCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The table compares class and text; the numeric code exists on EOSError alone and is checked
// here.
TEST(BmpReader, HugeImageIsRefusedWithItsErrorCode) {
  const Bytes file = HugeImageFile();
  // Shows that the refusal comes from the size the header claims, since the file itself is tiny.
  ASSERT_EQ(file.size(), 60u);
  try {
    Read(file);
    FAIL() << "no exception";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode(), ENOMEM);
  }
}

// --- both sides of every limit -------------------------------------------

// A limit's rows come in pairs or triples: the last value accepted beside
// the first refused, or the value at a bound beside its neighbours.
struct LimitCase {
  const char* name;
  Bytes file;
  std::string error_class;  // EInvalidGraphic, or empty: the file loads and `check` holds
  // May stay empty, as it does in the rows that expect a refusal; LimitTest tests it before
  // calling.
  std::function<void(const TImageData&)> check = {};
};

void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.name;
}

// An 8-bit file of two pixels, indexes 255 and 0, with a table of 256
// distinct entries, as Pillow writes every 8-bit BMP: colours used 256.
BmpLayout FullTable(std::uint32_t colors_used) {
  // Image supplies the header fields; its pixels are replaced below by the indexes 255 and 0 and
  // two bytes of row padding.
  BmpLayout s = Image(2, 1, 8);
  // Red rises while green falls, so entry 255 is 0xFF0040 and entry 0 is 0x00FF40. Reading the
  // wrong end of the table, or a table one entry short, gives a different colour.
  for (std::uint32_t i = 0; i < 256; ++i) s.palette.push_back(i << 16 | (255 - i) << 8 | 0x40);
  s.colors_used = colors_used;
  s.pixels = {255, 0, 0, 0};
  return s;
}

// 2 × 2 at 16 bits with a mask block and a table of two entries: the mask
// block ends at 66, the table at 74, the file at 82.
BmpLayout MaskedWithTable(std::optional<std::uint32_t> pixel_offset) {
  BmpLayout s = WithMasks(Image(2, 2, 16), 0xF800, 0x07E0, 0x001F);
  s.palette = {0x0A0B0C, 0x0D0E0F};
  s.colors_used = 2;
  // nullopt leaves the offset to BuildBmp, which writes the end of the table, 74; PixelsFrom
  // asserts this.
  s.pixel_offset = pixel_offset;
  return s;
}
// These follow from MaskedWithTable and must change with it: 14 + 40 + 12 = 66, two 4-byte entries
// more make 74, two 4-byte rows more make 82.
constexpr std::size_t kMaskedEnd = 66;
constexpr std::size_t kMaskedTableEnd = 74;
constexpr std::size_t kMaskedFileSize = 82;

// The image rows a bottom-up file of 4-byte rows gives when its pixels are
// read from `offset`, bytes past the end of the file zero.
std::vector<Bytes> RowsFrom(const Bytes& file, std::size_t offset, int height) {
  std::vector<Bytes> rows;
  for (int y = 0; y < height; ++y) {
    Bytes row(4, 0);
    for (std::size_t k = 0; k < 4; ++k) {
      // The last image row is read first in the file. From offset 81 of 82 bytes, y 1 gets the one
      // remaining byte in its first place and y 0 starts at 85, past the end, so it stays zero.
      const std::size_t at = offset + static_cast<std::size_t>(height - 1 - y) * 4 + k;
      if (at < file.size()) row[k] = file[at];
    }
    rows.push_back(row);
  }
  return rows;
}

// Makes a check for a given pixel start and palette size. The reference file is built with the
// default offset; it differs from the loaded one in the offset field alone, which lies well before
// any pixel start used here. Starting at 66 therefore makes the colour table's own bytes the
// expected pixels and leaves no entries.
std::function<void(const TImageData&)> PixelsFrom(std::size_t offset, std::size_t entries) {
  return [offset, entries](const TImageData& image) {
    const Bytes file = BuildBmp(MaskedWithTable(std::nullopt));
    // Ties the constants above to what BuildBmp really produces, so a changed layout fails here
    // and not as a puzzling row mismatch.
    ASSERT_EQ(file.size(), kMaskedFileSize);
    ASSERT_EQ(testkit::U32At(file, 10), kMaskedTableEnd);
    EXPECT_EQ(image.palette.size(), entries);
    EXPECT_EQ(ImageRows(image), RowsFrom(file, offset, 2));
  };
}

std::vector<LimitCase> LimitCases() {
  const Bytes good = BuildBmp(Small());
  const BmpLayout rgb = Image(3, 2, 24);
  // Captured by copy because the check runs after LimitCases has returned. Three 24-bit pixels
  // take 9 bytes, padded to a stride of 12.
  const auto same_rows = [rgb](const TImageData& image) {
    EXPECT_EQ(ImageRows(image), FileRowsTopDown(rgb, 12));
  };
  const auto header = [rgb](std::uint32_t size) {
    BmpLayout s = rgb;
    s.header_size = size;
    return BuildBmp(s);
  };
  // Bit fields narrow the accepted header sizes: 40 works with its separate mask block, 41 and 51
  // are refused because the masks would be neither after a plain header nor wholly inside it, and
  // 52 is the first that contains them.
  const auto fields = [](std::uint32_t header_size) {
    return BuildBmp(WithMasks(Image(3, 2, 16), 0xF800, 0x07E0, 0x001F, header_size));
  };
  const auto fields_565 = [](const TImageData& image) {
    EXPECT_EQ(image.pixel_format, pf16bit);
    EXPECT_EQ(image.masks[0].mask, 0xF800u);
    EXPECT_EQ(image.masks[2].mask, 0x001Fu);
  };
  return {
      {"ColorsUsed256Loads", BuildBmp(FullTable(256)), "",
       [](const TImageData& image) {
         // Stops the check before entry 255 is indexed in a table that may be shorter.
         ASSERT_EQ(image.palette.size(), 256u);
         EXPECT_EQ(image.palette[255], 0xFF0040u);
         // The value reads as alpha, red, green, blue from the high byte down, with alpha 255 for
         // a palette pixel.
         EXPECT_EQ(PixelBgra(image, 0, 0), 0xFFFF0040u);
         EXPECT_EQ(PixelBgra(image, 1, 0), 0xFF00FF40u);
       }},
      {"ColorsUsed257Refused", BuildBmp(FullTable(257)), "EInvalidGraphic"},
      {"HeaderSize11Refused", Put32(good, 14, 11), "EInvalidGraphic"},
      {"HeaderSize12Loads", BuildBmp(Core(24)), "",
       [](const TImageData& image) {
         EXPECT_EQ(image.header_size, 12u);
         EXPECT_EQ(image.width, 3);
         EXPECT_EQ(image.height, 2);
       }},
      {"HeaderSize13Refused", Put32(good, 14, 13), "EInvalidGraphic"},
      {"HeaderSize39Refused", header(39), "EInvalidGraphic"},
      {"HeaderSize40Loads", header(40), "", same_rows},
      // Read whole, the first 40 bytes taken as the info header.
      {"HeaderSize41Loads", header(41), "", same_rows},
      {"BitFieldsHeader40Loads", fields(40), "", fields_565},
      {"BitFieldsHeader41Refused", fields(41), "EInvalidGraphic"},
      {"BitFieldsHeader51Refused", fields(51), "EInvalidGraphic"},
      // The masks sit at 40–51 of the header, as in V4 and V5.
      {"BitFieldsHeader52Loads", fields(52), "", fields_565},
      // The pixel offset is honoured from the end of the header and its
      // masks up to the file's last byte; a table running past it is cut.
      {"OffsetOneBeforeTheMasksEndIgnored", BuildBmp(MaskedWithTable(kMaskedEnd - 1)), "",
       PixelsFrom(kMaskedTableEnd, 2)},
      {"OffsetAtTheMasksEndHonoured", BuildBmp(MaskedWithTable(kMaskedEnd)), "",
       PixelsFrom(kMaskedEnd, 0)},
      {"OffsetAtTheLastByteHonoured", BuildBmp(MaskedWithTable(kMaskedFileSize - 1)), "",
       PixelsFrom(kMaskedFileSize - 1, 2)},
      {"OffsetAtTheEndOfTheFileIgnored", BuildBmp(MaskedWithTable(kMaskedFileSize)), "",
       PixelsFrom(kMaskedTableEnd, 2)},
  };
}

class LimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LimitTest, AcceptsUpToTheLimitAndRefusesPastIt) {
  const LimitCase& c = GetParam();
  // Declared outside the try so that `check` runs after it; an exception thrown by a check is then
  // not mistaken for a refusal by the reader.
  std::shared_ptr<TImageData> image;
  try {
    image = Read(c.file);
  } catch (const Exception& e) {
    // A row that should load has an empty class here, so an unexpected refusal fails this
    // comparison and prints its message.
    EXPECT_EQ(e.ClassName(), c.error_class) << e.Message();
    EXPECT_EQ(e.Message(), kInvalid);
    return;
  }
  // Reached when the file loaded; a row that names an error class fails here.
  ASSERT_EQ(c.error_class, "") << "loaded";
  if (c.check) c.check(*image);
}

INSTANTIATE_TEST_SUITE_P(Bounds, LimitTest, ::testing::ValuesIn(LimitCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- rows, strides and depths ---------------------------------------------

class OddSizeTest : public ::testing::TestWithParam<std::uint16_t> {};

// 47 × 33 leaves a partial last word in every row at every depth.
TEST_P(OddSizeTest, RowsArePaddedAndStoredTopDown) {
  const std::uint16_t bits = GetParam();
  const BmpLayout s = Image(47, 33, bits);
  const auto image = Read(BuildBmp(s));
  // Rows are rounded up to whole 32-bit words. At 1 bit, (47 + 31) / 32 is 2 words, 8 bytes; at 24
  // bits, (1128 + 31) / 32 is 36 words, 144 bytes.
  const std::size_t stride = (47 * bits + 31) / 32 * 4;
  EXPECT_EQ(image->width, 47);
  EXPECT_EQ(image->height, 33);
  EXPECT_EQ(image->stride, stride);
  EXPECT_EQ(ImageRows(*image), FileRowsTopDown(s, stride));
}

INSTANTIATE_TEST_SUITE_P(Depths, OddSizeTest, ::testing::Values(1, 2, 4, 8, 16, 24, 32));

TEST(BmpReader, TopDown32BitReportsPositiveHeightAndSameRows) {
  BmpLayout bottom_up = Image(5, 3, 32);
  BmpLayout top_down = bottom_up;
  // The minus sign alone marks the order of the rows; the image must still report 3.
  top_down.height = -3;
  top_down.pixels.clear();
  // Rewrites the same picture with its top row first, 5 × 4 = 20 bytes a row, so both files must
  // give identical images.
  for (const auto& row : FileRowsTopDown(bottom_up, 20)) {
    top_down.pixels.insert(top_down.pixels.end(), row.begin(), row.end());
  }
  const auto a = Read(BuildBmp(bottom_up));
  const auto b = Read(BuildBmp(top_down));
  EXPECT_EQ(b->height, 3);
  EXPECT_EQ(b->pixel_format, pf32bit);
  EXPECT_TRUE(b->top_down);
  EXPECT_FALSE(a->top_down);
  EXPECT_EQ(ImageRows(*a), ImageRows(*b));
}

// The core header's sizes are unsigned 16-bit: a tall core file is bottom-up.
TEST(BmpReader, CoreHeaderHeightIsUnsigned) {
  BmpLayout s = Core(1);
  // Read as a signed 16-bit number, 0x8001 would be -32767, and the file would pass for a top-down
  // one.
  s.height = 0x8001;
  s.palette = {0, 0xFFFFFF};
  // Three 1-bit pixels still take a padded row of 4 bytes.
  s.pixels.assign(4 * 0x8001, 0);
  s.pixels[0] = 0x80;  // the bottom row's first pixel
  const auto image = Read(BuildBmp(s));
  EXPECT_EQ(image->height, 0x8001);
  EXPECT_FALSE(image->top_down);
  // The first row of the file has to land in the last row of the image, index 32768; a top-down
  // reading would put the marked byte in row 0.
  EXPECT_EQ(image->Row(0x8000)[0], 0x80);
}

TEST(BmpReader, V5UncompressedAndBitFieldsHoldTheSameBytes) {
  BmpLayout plain = Image(4, 3, 32);
  plain.header_size = 124;
  // Masks inside the V5 header are used only with bit fields.
  plain.masks = std::array<std::uint32_t, 3>{0xFF, 0xFF00, 0xFF0000};
  const BmpLayout fields = WithMasks(plain, 0xFF, 0xFF00, 0xFF0000, 124);
  const auto a = Read(BuildBmp(plain));
  const auto b = Read(BuildBmp(fields));
  EXPECT_EQ(a->pixel_format, pf32bit);
  EXPECT_EQ(b->pixel_format, pfCustom);
  // Pixel bytes are stored as the file has them. The masks say how to interpret them and do not
  // reorder them, so swapping red and blue leaves the rows equal.
  EXPECT_EQ(ImageRows(*a), ImageRows(*b));
  // The plain file reports the standard red mask although its header carries 0xFF in that place.
  EXPECT_EQ(a->masks[0].mask, 0xFF0000u);
  EXPECT_EQ(b->masks[0].mask, 0xFFu);
  EXPECT_EQ(b->masks[2].mask, 0xFF0000u);
  EXPECT_EQ(b->header_size, 124u);
  EXPECT_EQ(b->compression, 3u);
}

struct MaskCase {
  const char* name;
  BmpLayout layout;
  std::array<std::uint32_t, 3> masks;
  // The position of the mask's lowest set bit: 5 for 0x07E0. An empty mask gives 0.
  std::array<std::uint8_t, 3> shifts;
  // How many bits the mask has: 6 for 0x07E0, 0 for an empty mask.
  std::array<std::uint8_t, 3> bits;
};

TEST(BmpReader, MasksAreDecodedFromWhereTheHeaderKeepsThem) {
  const std::vector<MaskCase> cases = {
      {"Plain16", Image(2, 1, 16), {0x7C00, 0x03E0, 0x001F}, {10, 5, 0}, {5, 5, 5}},
      {"Plain32", Image(2, 1, 32), {0xFF0000, 0xFF00, 0xFF}, {16, 8, 0}, {8, 8, 8}},
      {"MaskBlock",
       WithMasks(Image(2, 1, 16), 0xF800, 0x07E0, 0x001F),
       {0xF800, 0x07E0, 0x001F},
       {11, 5, 0},
       {5, 6, 5}},
      {"V4Header",
       WithMasks(Image(2, 1, 32), 0x3FF00000, 0xFFC00, 0x3FF, 108),
       {0x3FF00000, 0xFFC00, 0x3FF},
       {20, 10, 0},
       {10, 10, 10}},
      // The 64-byte OS/2 2.x header is read whole; bytes 40–51 hold the masks.
      {"Header64",
       WithMasks(Image(2, 1, 32), 0xF0, 0, 0xF000, 64),
       {0xF0, 0, 0xF000},
       {4, 0, 12},
       {4, 0, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = Read(BuildBmp(c.layout));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(image->masks[i].mask, c.masks[i]);
      EXPECT_EQ(image->masks[i].shift, c.shifts[i]);
      EXPECT_EQ(image->masks[i].bits, c.bits[i]);
    }
  }
}

// --- pixel byte counts ----------------------------------------------------

struct CountCase {
  const char* name;
  std::uint32_t compression;
  // The size the header declares, which may disagree with what the file holds.
  std::uint32_t image_size;
  std::size_t pixel_bytes;  // in the file
  std::size_t expected;     // bytes that reach the image
};

// Uncompressed files ignore the declared size; bit fields obey it. In both, the count is also held
// to the 32 bytes of the image and to what the file contains: 12 declared gives 12, 1000 declared
// gives 32, and 32 declared with 10 present gives 10. A declared zero means the full size.
TEST(BmpReader, PixelByteCountFollowsTheCompression) {
  // 3 × 4 at 16 bits: 8 bytes a row, 32 in all.
  const std::vector<CountCase> cases = {
      {"UncompressedIgnoresImageSize", 0, 4, 32, 32}, {"UncompressedShortFile", 0, 0, 20, 20},
      {"BitFieldsImageSize", 3, 12, 32, 12},          {"BitFieldsImageSizeCapped", 3, 1000, 40, 32},
      {"BitFieldsZeroImageSize", 3, 0, 32, 32},       {"BitFieldsShortFile", 3, 32, 10, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BmpLayout s;
    s.width = 3;
    s.height = -4;  // top-down, so file order is memory order
    s.bits_per_pixel = 16;
    s.image_size = c.image_size;
    // WithMasks copies the layout, so the declared size and the negative height set above survive.
    if (c.compression == 3) s = WithMasks(s, 0x7C00, 0x03E0, 0x001F);
    for (std::size_t i = 0; i < c.pixel_bytes; ++i)
      s.pixels.push_back(static_cast<std::uint8_t>(i + 1));
    const auto image = Read(BuildBmp(s));
    // Starts as zeros because bytes the file does not supply must stay zero. The supplied ones
    // count up from 1, so a missing byte cannot look like a present one.
    Bytes expected(32, 0);
    for (std::size_t i = 0; i < c.expected; ++i) expected[i] = static_cast<std::uint8_t>(i + 1);
    EXPECT_EQ(Bytes(image->pixels.data(), image->pixels.data() + 32), expected);
  }
}

TEST(BmpReader, MissingBottomUpRowsStayZeroAtTheTop) {
  BmpLayout s = Image(47, 33, 24);
  const std::size_t stride = 144;
  // Taken before the pixels are shortened, since FileRowsTopDown reads the full height. The stride
  // is 47 × 3 = 141 padded to 144.
  const auto full = FileRowsTopDown(s, stride);
  s.pixels.resize(stride * 10 + 7);  // ten bottom rows and part of the eleventh
  const auto rows = ImageRows(*Read(BuildBmp(s)));
  for (int y = 0; y < 33; ++y) {
    Bytes expected(stride, 0);
    // The ten whole rows in the file are the bottom ones, y 23 to 32; the seven stray bytes begin
    // row 22, and the rows above it have no data.
    if (y >= 23) expected = full[y];
    if (y == 22) std::copy_n(full[y].begin(), 7, expected.begin());
    EXPECT_EQ(rows[y], expected) << "row " << y;
  }
}

// --- colour table and carried fields --------------------------------------

TEST(BmpReader, ColourTableSizeAndEntries) {
  struct Case {
    const char* name;
    BmpLayout layout;
    std::vector<std::uint32_t> palette;  // as stored: B, G, R, reserved from the low byte
  };
  // A `used` of 0 asks for the default length, two to the power of the depth: 2, 4 or 16 entries
  // in the cases below.
  auto with_table = [](BmpLayout s, std::vector<std::uint32_t> table, std::uint32_t used) {
    s.palette = std::move(table);
    s.colors_used = used;
    return s;
  };
  std::vector<std::uint32_t> sixteen(16);
  for (std::uint32_t i = 0; i < 16; ++i) sixteen[i] = i * 0x010203;
  // The core header has no colours-used field, and its entries are 3 bytes long; they must come
  // out as 32-bit values with a zero high byte.
  BmpLayout core = with_table(Core(1), {0x112233, 0x445566}, 0);
  // The 24-bit case with a table shows that entries are kept even where the pixels do not index
  // them.
  const std::vector<Case> cases = {
      {"Default1Bit", with_table(Image(3, 2, 1), {0x010203, 0x040506}, 0), {0x010203, 0x040506}},
      {"Default2Bit", with_table(Image(3, 2, 2), {1, 2, 3, 4}, 0), {1, 2, 3, 4}},
      {"Default4Bit", with_table(Image(3, 2, 4), sixteen, 0), sixteen},
      {"ColorsUsed", with_table(Image(3, 2, 8), {7, 8, 9}, 3), {7, 8, 9}},
      {"ColorsUsedAt24Bits", with_table(Image(3, 2, 24), {7, 8}, 2), {7, 8}},
      {"NoneAt24Bits", Image(3, 2, 24), {}},
      {"CoreEntriesWidened", core, {0x112233, 0x445566}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Read(BuildBmp(c.layout))->palette, c.palette);
  }
}

TEST(BmpReader, ReservedByteOfAnEntryIsKept) {
  Bytes file = BuildBmp([] {
    BmpLayout s = Image(3, 2, 1);
    s.palette = {0x010203, 0x040506};
    return s;
  }());
  // 54 is the first byte of the table, after 14 + 40 bytes of headers; the fourth byte of entry 0
  // is the reserved one and becomes the high byte of the stored value.
  file[54 + 3] = 0x7F;
  EXPECT_EQ(Read(file)->palette.at(0), 0x7F010203u);
}

TEST(BmpReader, HeaderFactsTravelWithTheImage) {
  BmpLayout s = Image(3, 2, 8);
  s.palette.assign(5, 0);
  s.colors_used = 5;
  s.colors_important = 4;
  s.x_pels_per_meter = 2835;
  // Negative, to show that the resolution is carried as a signed number.
  s.y_pels_per_meter = -7;
  const auto image = Read(BuildBmp(s));
  EXPECT_EQ(image->header_size, 40u);
  EXPECT_EQ(image->compression, 0u);
  EXPECT_EQ(image->file_bits_per_pixel, 8);
  EXPECT_EQ(image->x_pels_per_meter, 2835);
  EXPECT_EQ(image->y_pels_per_meter, -7);
  EXPECT_EQ(image->colors_used, 5u);
  EXPECT_EQ(image->colors_important, 4u);
}

// --- the pixel offset -----------------------------------------------------

TEST(BmpReader, PlausiblePixelOffsetIsHonoured) {
  struct Case {
    const char* name;
    BmpLayout layout;
    std::size_t palette_entries;
  };
  BmpLayout gap = Image(3, 2, 8);
  gap.palette.assign(256, 0x010101);
  // If the offset were ignored, these bytes would turn up as the first pixels.
  gap.gap.assign(10, 0xEE);
  // A core file with a short table: the header cannot say how many entries.
  BmpLayout core = Core(8);
  // The depth implies 256 entries, but the offset leaves 15 bytes between header and pixels, which
  // is five 3-byte entries.
  core.palette.assign(5, 0x020202);
  // 8-bit with no colours-used field and two entries, offset right after them.
  BmpLayout short_table = Image(3, 2, 8);
  short_table.palette.assign(2, 0x030303);
  BmpLayout partial = short_table;  // offset cuts an entry in half
  // Ten bytes now lie between header and pixels: two whole entries, with the half entry dropped
  // and not read as a third.
  partial.gap.assign(2, 0);
  const std::vector<Case> cases = {
      {"GapAfterTable", gap, 256},
      {"CoreShortTable", core, 5},
      {"InfoShortTable", short_table, 2},
      {"OffsetInsideAnEntry", partial, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = Read(BuildBmp(c.layout));
    EXPECT_EQ(image->palette.size(), c.palette_entries);
    EXPECT_EQ(ImageRows(*image), FileRowsTopDown(c.layout, 4));
  }
}

TEST(BmpReader, ImplausiblePixelOffsetIsIgnored) {
  BmpLayout s = Image(3, 2, 8);
  s.palette.assign(256, 0x010101);
  // Two headers, 256 entries of 4 bytes and two 4-byte rows: 1086 bytes.
  const std::size_t file_size = 14 + 40 + 1024 + s.pixels.size();
  // The first three lie before the end of the headers at 54, the fourth is just past the last
  // byte, the fifth far beyond. In each case the pixels must be found right after the full table.
  for (const std::uint32_t offset :
       {0u, 20u, 53u, static_cast<std::uint32_t>(file_size), 0xFFFFFFFFu}) {
    SCOPED_TRACE(offset);
    s.pixel_offset = offset;
    const auto image = Read(BuildBmp(s));
    EXPECT_EQ(image->palette.size(), 256u);
    EXPECT_EQ(ImageRows(*image), FileRowsTopDown(s, 4));
  }
}

// --- reading from disk ----------------------------------------------------

class BmpFileTest : public ::testing::Test {
 protected:
  // `full_path` is separate from `name` because the message shows the resolved path even when a
  // bare name was passed. The text ends in a space, which is part of the comparison.
  static void ExpectOpenError(const std::string& name, const std::string& full_path,
                              int error_code) {
    try {
      ReadBmpFile(name);
      FAIL() << "no exception";
    } catch (const EFOpenError& e) {
      EXPECT_EQ(e.Message(),
                "ファイル " + full_path + " は開けません。 " + SysErrorMessage(error_code) + " ");
    }
  }

  // Must stay above dir_: members are initialised in the order they are declared, and dir_ reads
  // the path from this one.
  testkit::TScratchDir scratch_;
  const std::string dir_ = scratch_.Path().string();
};

TEST_F(BmpFileTest, ReadsTheFileWhole) {
  const Bytes bytes = BuildBmp(Image(47, 33, 24));
  const std::string path = dir_ + "/a.bmp";
  testkit::WriteFile(path, bytes);
  // Reading from memory serves as the reference, so this test covers the file path alone and
  // leaves decoding to the tests above.
  EXPECT_EQ(ImageRows(*ReadBmpFile(path)), ImageRows(*ReadBmp(bytes)));
}

TEST_F(BmpFileTest, EmptyFileGivesAnEmptyImage) {
  const std::string path = dir_ + "/empty.bmp";
  testkit::WriteFile(path, {});
  EXPECT_TRUE(ReadBmpFile(path)->Empty());
}

TEST_F(BmpFileTest, MissingFileNamesTheFullPath) {
  ExpectOpenError("no_such_file.bmp",
                  (std::filesystem::current_path() / "no_such_file.bmp").string(), ENOENT);
  // ExpectOpenError builds its expectation with SysErrorMessage itself and would not notice a
  // wrong text there, so the words are checked literally.
  EXPECT_EQ(SysErrorMessage(ENOENT), "No such file or directory");
}

TEST_F(BmpFileTest, DirectoryIsRefused) {
  // On Linux a directory can be opened for reading without an error, so a successful open alone is
  // not enough to accept a source.
  ExpectOpenError(dir_, dir_, EISDIR);
  EXPECT_EQ(SysErrorMessage(EISDIR), "Is a directory");
}

TEST_F(BmpFileTest, FifoIsRefusedWithoutWaitingForAWriter) {
  const std::string path = dir_ + "/fifo.bmp";
  // A plain blocking open of a FIFO for reading waits until some process opens it for writing.
  // None does here, so a reader that waited would hang the test run.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  ExpectOpenError(path, path, EINVAL);
}

TEST_F(BmpFileTest, ParseErrorsPassThrough) {
  const std::string path = dir_ + "/short.bmp";
  // The file opens but ends inside the 14-byte header, so the parser's own exception must arrive
  // and not be turned into an open error.
  testkit::WriteFile(path, {'B', 'M', 0});
  EXPECT_THROW(ReadBmpFile(path), EReadError);
}

}  // namespace
}  // namespace glyphstrip
