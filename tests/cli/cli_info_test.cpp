// glyphstrip-cli info, as text and as JSON lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/bmp_builder.h"
#include "tests/cli/cli_runner.h"

namespace glyphstrip::testkit {
namespace {

namespace fs = std::filesystem;

// Builds a 32-bit image two pixels wide whose header size and height sign the caller picks. A
// negative height marks the rows as stored from the top down, as BMP has it.
Bytes Header32(std::uint32_t header_size, std::int32_t height) {
  BmpLayout s;
  s.header_size = header_size;
  s.width = 2;
  s.height = height;
  // The row count has to be positive while the layout keeps the sign, so Header32(124, -2) packs 2
  // rows with the top-down flag set.
  s.pixels = PackRows(2, height < 0 ? -height : height, 32, height < 0,
                      [](int x, int y) { return 0x80000000u | static_cast<std::uint32_t>(x + y); });
  return BuildBmp(s);
}

// One row whose pixels are the palette indexes 0, 1 and 2, so each of the three colours is used
// once. The colour count stated here is the 3 that the p8.bmp row expects back.
Bytes Palette8() {
  return BuildBmp({.width = 3,
                   .height = 1,
                   .bits_per_pixel = 8,
                   .colors_used = 3,
                   .palette = {0x000000, 0xFF0000, 0x00FF00},
                   .pixels = PackRows(3, 1, 8, false,
                                      [](int x, int) { return static_cast<std::uint32_t>(x); })});
}

Bytes Rle8() {
  BmpLayout s;
  s.width = 2;
  s.height = 2;
  s.bits_per_pixel = 8;
  s.compression = 1;
  s.colors_used = 2;
  s.palette = {0x000000, 0xFFFFFF};
  // Each pair is a count and a palette index: 2, 1 fills a row of two pixels with index 1, and 2,
  // 0 fills the next with index 0. A count of 0 starts an escape instead, so 0, 0 and 0, 1 draw
  // nothing.
  s.pixels = {2, 1, 0, 0, 2, 0, 0, 1};  // a run a row, end of line, end of bitmap
  return BuildBmp(s);
}

// The masks give the usual 32-bit channel layout, yet the row for this file expects pfCustom:
// compression 3 alone sets it apart from a32.bmp. The bit depth is left to the BmpLayout default.
Bytes BitFields32() {
  return BuildBmp({.width = 1,
                   .height = 1,
                   .compression = 3,
                   .masks = std::array<std::uint32_t, 3>{0x00FF0000, 0x0000FF00, 0x000000FF},
                   .pixels = {1, 2, 3, 4}});
}

struct InfoRow {
  std::string file;
  Bytes bytes;
  // When false, Install skips the row and `bytes` goes unused, so the name is passed to the
  // program without a file behind it.
  bool exists;
  // The expected JSON line without its newline; the scratch directory fills
  // in full paths.
  std::function<std::string(const fs::path& dir)> json;
};

// `file_json` goes in as it stands and must bring its own quotes and escapes, which lets a row
// spell out how a difficult name is written. The result is compared as text, so the order of the
// keys counts too.
std::string Facts(const std::string& file_json, int width, int height, const char* format, int bits,
                  int compression, int header, bool top_down, int colours) {
  return "{\"file\":" + file_json + ",\"format\":\"bmp\",\"width\":" + std::to_string(width) +
         ",\"height\":" + std::to_string(height) + ",\"pixel_format\":\"" + format +
         "\",\"bits_per_pixel\":" + std::to_string(bits) +
         ",\"compression\":" + std::to_string(compression) +
         ",\"header_size\":" + std::to_string(header) +
         ",\"top_down\":" + (top_down ? "true" : "false") +
         ",\"colors_used\":" + std::to_string(colours) + "}";
}

// Unlike Facts, this adds the quotes around the name itself and escapes nothing, so it suits names
// and messages that hold no quote, backslash or control character.
std::string Failure(const std::string& file, const char* error, const std::string& message) {
  return "{\"file\":\"" + file + "\",\"error\":\"" + error + "\",\"message\":\"" + message + "\"}";
}

std::vector<InfoRow> GoodRows() {
  return {
      {"a32.bmp", Bmp32(3, 2, [](int, int) { return 0xFF336699u; }), true,
       [](const fs::path&) { return Facts("\"a32.bmp\"", 3, 2, "pf32bit", 32, 0, 40, false, 0); }},
      {"v5_top_down.bmp", Header32(124, -2), true,
       [](const fs::path&) {
         // The stored height is -2; the sign is reported through top_down and the height comes out
         // as 2.
         return Facts("\"v5_top_down.bmp\"", 2, 2, "pf32bit", 32, 0, 124, true, 0);
       }},
      {"a24.bmp", Bmp24(5, 4, [](int, int) { return 0x123456u; }), true,
       [](const fs::path&) { return Facts("\"a24.bmp\"", 5, 4, "pf24bit", 24, 0, 40, false, 0); }},
      {"p8.bmp", Palette8(), true,
       [](const fs::path&) { return Facts("\"p8.bmp\"", 3, 1, "pf8bit", 8, 0, 40, false, 3); }},
      {"rle8.bmp", Rle8(), true,
       [](const fs::path&) { return Facts("\"rle8.bmp\"", 2, 2, "pfDevice", 8, 1, 40, false, 2); }},
      {"fields32.bmp", BitFields32(), true,
       [](const fs::path&) {
         return Facts("\"fields32.bmp\"", 1, 1, "pfCustom", 32, 3, 40, false, 0);
       }},
      // Quote, backslash and a control character are escaped; UTF-8 passes.
      {"顔\"\\\t.bmp", Bmp24(1, 1, [](int, int) { return 0u; }), true,
       [](const fs::path&) {
         return Facts("\"顔\\\"\\\\\\u0009.bmp\"", 1, 1, "pf24bit", 24, 0, 40, false, 0);
       }},
  };
}

// Files that fail, each with its JSON line in the language of the error
// lines (`japanese` or English): the message as the error line says it,
// without the display's "." and without a blank at the end.
std::vector<InfoRow> BadRows(bool japanese = true) {
  // Three ways to fail: 60 bytes of X are longer than the 14 + 40 bytes of the usual headers but
  // lack the BM signature, short.bmp has the signature but ends after 10 bytes, and missing.bmp is
  // not written at all.
  return {
      {"not_bm.bmp", Bytes(60, 'X'), true,
       [japanese](const fs::path&) {
         return Failure("not_bm.bmp", "EInvalidGraphic",
                        japanese ? "ビットマップイメージが不正です" : "not a valid bitmap image");
       }},
      {"short.bmp", Bytes{'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8}, true,
       [japanese](const fs::path&) {
         return Failure(
             "short.bmp", "EReadError",
             japanese ? "ストリームからの読み取りエラー" : "read error: the file ends early");
       }},
      {"missing.bmp",
       {},
       false,
       [japanese](const fs::path& dir) {
         // The message names the full path although the "file" key keeps the name as given, so
         // this line can be built only once the scratch directory is known.
         const std::string path = (dir / "missing.bmp").string();
         return Failure("missing.bmp", "EFOpenError",
                        japanese ? "ファイル " + path + " は開けません。 No such file or directory"
                                 : "cannot open file " + path + ": No such file or directory");
       }},
  };
}

class InfoCliTest : public ::testing::Test {
 protected:
  // Files from earlier calls stay, so a test can install several sets of rows into the same
  // directory.
  void Install(const std::vector<InfoRow>& rows) {
    for (const InfoRow& row : rows) {
      if (row.exists) WriteFile((dir_ / row.file).string(), row.bytes);
    }
  }

  TScratchDir dir_;
};

TEST_F(InfoCliTest, JsonLinesForGoodFilesExitZero) {
  const std::vector<InfoRow> rows = GoodRows();
  Install(rows);
  std::vector<std::string> args = {"info", "--json"};
  std::string expected;
  for (const InfoRow& row : rows) {
    // Arguments and expected lines grow in the same loop, which ties the order of the output to
    // the order of the names.
    args.push_back(row.file);
    expected += row.json(dir_.Path()) + "\n";
  }
  const TCliResult result = RunCli(dir_.Path(), args);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "");
}

TEST_F(InfoCliTest, JsonErrorObjectsInPlaceAndTheOthersStillReported) {
  // Good and bad files interleaved: every file gets its line, in order, its
  // message in the locale's language.
  for (const bool japanese : {false, true}) {
    SCOPED_TRACE(japanese ? "Japanese" : "English");
    const std::vector<InfoRow> good = GoodRows();
    const std::vector<InfoRow> bad = BadRows(japanese);
    // A failure comes first, between good files and last, so a program that stopped at its first
    // error would lose lines here.
    const std::vector<InfoRow> rows = {bad[0], good[0], bad[1], good[4], bad[2]};
    Install(rows);
    std::vector<std::string> args = {"info", "--json"};
    std::string expected;
    for (const InfoRow& row : rows) {
      args.push_back(row.file);
      expected += row.json(dir_.Path()) + "\n";
    }
    const TCliResult result =
        RunCli(dir_.Path(), args, {.environment = japanese ? kJapanese : kEnglish});
    // One failing file is enough for exit code 1, even though two of the five succeed.
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.out, expected);
    // With --json the errors are part of standard output and are not repeated on standard error.
    EXPECT_EQ(result.err, "");
  }
}

// Zero bytes count as an image of 0x0 and not as a read error, in contrast to the 10 bytes of
// short.bmp. With no header to read, bit depth and header size are 0 too.
TEST_F(InfoCliTest, EmptyFileIsAnEmptyImage) {
  WriteFile((dir_ / "empty.bmp").string(), {});
  const TCliResult result = RunCli(dir_.Path(), {"info", "--json", "empty.bmp"});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, Facts("\"empty.bmp\"", 0, 0, "pfDevice", 0, 0, 0, false, 0) + "\n");
}

TEST_F(InfoCliTest, TextLinesOnStdoutFailuresAsMessageLinesOnStderr) {
  Install(GoodRows());
  // Just the files matter here, not the rows' JSON, so the default language of BadRows has no
  // effect on either pass.
  Install(BadRows());
  const std::string missing = (dir_ / "missing.bmp").string();
  struct Row {
    std::vector<std::string> environment;
    std::string err;
  };
  // The Japanese lines keep what the JSON message drops: the "." after the first message and the
  // blank that ends the second.
  const std::vector<Row> rows = {
      {kJapanese,
       "glyphstrip-cli: not_bm.bmp: ビットマップイメージが不正です.\n"
       "glyphstrip-cli: ファイル " +
           missing + " は開けません。 No such file or directory \n"},
      {kEnglish,
       "glyphstrip-cli: not_bm.bmp: not a valid bitmap image\n"
       "glyphstrip-cli: cannot open file " +
           missing + ": No such file or directory\n"},
  };
  for (const Row& row : rows) {
    const TCliResult result =
        RunCli(dir_.Path(), {"info", "a24.bmp", "not_bm.bmp", "v5_top_down.bmp", "missing.bmp"},
               {.environment = row.environment});
    EXPECT_EQ(result.exit_code, 1);
    // Good files are described in the order given, with the same English text under both locales;
    // the two failures between and after them leave no gap.
    EXPECT_EQ(result.out,
              "a24.bmp: 5x4 pf24bit 24 bpp, compression 0, header 40, bottom-up, 0 colours used\n"
              "v5_top_down.bmp: 2x2 pf32bit 32 bpp, compression 0, header 124, top-down, 0 colours "
              "used\n");
    EXPECT_EQ(result.err, row.err);
  }
}

}  // namespace
}  // namespace glyphstrip::testkit
