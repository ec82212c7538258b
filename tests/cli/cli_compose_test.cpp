// glyphstrip-cli compose, run as a process in a scratch directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "composer/base/tstringlist.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/compose/compose_glyph_strip.h"
#include "testing/bmp_builder.h"
#include "tests/cli/cli_runner.h"

namespace glyphstrip::testkit {
namespace {

namespace fs = std::filesystem;

// Pixel (x, y), counted from the top, of a bottom-up 32-bit BMP file as B, G, R, A.
std::uint32_t Pixel32At(const Bytes& file, int x, int y) {
  // Width, height and the start of the pixels are read from the header at 18, 22 and 10. Rows are
  // stored from the bottom and 32-bit rows need no padding, so in a 12 x 2 strip with pixels at
  // 54, (3, 0) lies at 54 + (1 * 12 + 3) * 4 = 114.
  const int width = static_cast<int>(U32At(file, 18));
  const int height = static_cast<int>(U32At(file, 22));
  const std::size_t offset =
      U32At(file, 10) +
      (static_cast<std::size_t>(height - 1 - y) * width + static_cast<std::size_t>(x)) * 4;
  return U32At(file, offset);
}

Bytes Solid24(int width, int height, std::uint32_t rgb) {
  return Bmp24(width, height, [=](int, int) { return rgb; });
}

// A BGRA value as the pixel sits in a 32-bit file.
std::uint32_t OpaqueBgra(std::uint32_t rgb) {
  // A 24-bit source has no alpha, and its cells are expected to come out opaque: 0x112233 becomes
  // 0xFF112233, stored as the bytes 33 22 11 FF.
  return 0xFF000000u | rgb;
}

// GoogleTest makes a new fixture object for each test, so each starts with its own scratch
// directory and sees no file of another.
class ComposeCliTest : public ::testing::Test {
 protected:
  void Write(const std::string& name, const Bytes& bytes) const {
    WriteFile((dir_ / name).string(), bytes);
  }
  bool Exists(const std::string& name) const { return fs::exists(dir_ / name); }
  Bytes Read(const std::string& name) const { return ReadFile((dir_ / name).string()); }

  TScratchDir dir_;
};

// Runs the program on the four default names and compares its file byte for byte with a strip
// composed in this process from the same sources. The header fields and single pixels are then
// checked against fixed numbers, so that an error common to both ways would still show.
TEST_F(ComposeCliTest, DefaultSourcesGiveTheStripTheComposerMakes) {
  // A 32-bit first source with partial and zero alpha, so that the save's
  // un-premultiplying shows; later sources of other sizes and depths.
  Write("EMOTION_1_UP.bmp", Bmp32(3, 2, [](int x, int y) {
          static const std::uint32_t kPixels[2][3] = {{0xFF102030, 0x80FF8040, 0x00123456},
                                                      {0x40FFFFFF, 0xFF000000, 0xC0808080}};
          return kPixels[y][x];
        }));
  // The first source sets the cell at 3x2. None of these three has that size, so each gives one
  // warning, and the 1x1 one has to be enlarged while the others shrink.
  Write("EMOTION_2_DISABLE.bmp", Solid24(5, 4, 0x112233));
  Write("EMOTION_3_CLICK.bmp", Solid24(1, 1, 0x445566));
  Write("EMOTION_4_DOWN.bmp", Solid24(7, 3, 0x778899));

  const TCliResult result = RunCli(dir_.Path(), {"compose"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "glyphstrip-cli: EMOTION_2_DISABLE.bmp: warning: scaled from 5x4 to the cell's 3x2\n"
            "glyphstrip-cli: EMOTION_3_CLICK.bmp: warning: scaled from 1x1 to the cell's 3x2\n"
            "glyphstrip-cli: EMOTION_4_DOWN.bmp: warning: scaled from 7x3 to the cell's 3x2\n");
  ASSERT_TRUE(Exists("emotion_glyph.bmp"));
  const Bytes file = Read("emotion_glyph.bmp");

  // The list's order is the order of the cells, as it is for the program; full paths are used
  // because this process does not run in the scratch directory.
  TStringList sources;
  for (const char* name : kSourceFileNames) sources.Add((dir_ / name).string());
  TBitmap strip;
  ComposeGlyphStrip(sources, strip);
  std::ostringstream expected;
  strip.SaveToStream(expected);
  const std::string expected_bytes = expected.str();
  EXPECT_EQ(file, Bytes(expected_bytes.begin(), expected_bytes.end()));

  ASSERT_GE(file.size(), 54u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  // 54 bytes of headers and four cells of 3 x 2 pixels at 4 bytes: 54 + 96 = 150, both in the size
  // field and in the file's real length.
  EXPECT_EQ(U32At(file, 2), 54u + 4 * 12 * 2);
  EXPECT_EQ(file.size(), 54u + 4 * 12 * 2);
  EXPECT_EQ(U32At(file, 10), 54u);
  EXPECT_EQ(U32At(file, 14), 40u);
  EXPECT_EQ(U32At(file, 18), 12u);  // four cells of the first source's width 3
  EXPECT_EQ(U32At(file, 22), 2u);
  EXPECT_EQ(U16At(file, 28), 32u);
  EXPECT_EQ(U32At(file, 30), 0u);
  // Cells in list order, each scaled to fill 3 × 2.
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      // The first cell covers columns 0 to 2, so the others start at 3, 6 and 9. One flat colour
      // stays the same under scaling, so each of their pixels has an exact expected value.
      EXPECT_EQ(Pixel32At(file, 3 + x, y), OpaqueBgra(0x112233));
      EXPECT_EQ(Pixel32At(file, 6 + x, y), OpaqueBgra(0x445566));
      EXPECT_EQ(Pixel32At(file, 9 + x, y), OpaqueBgra(0x778899));
    }
  }
  EXPECT_EQ(Pixel32At(file, 0, 0), 0xFF102030u);  // opaque: back exactly as it was
  // The source pixel was 0x00123456; premultiplying by zero alpha loses its colour, and the save
  // cannot bring it back.
  EXPECT_EQ(Pixel32At(file, 2, 0), 0u);           // alpha 0: black
}

TEST_F(ComposeCliTest, ExplicitFilesGiveOneCellEachInTheNamedOutput) {
  const std::vector<std::uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF};
  // One colour per file, so a cell's colour tells which source it came from.
  for (std::size_t i = 0; i < colours.size(); ++i) {
    Write("s" + std::to_string(i) + ".bmp", Solid24(2, 3, colours[i]));
  }
  fs::create_directory(dir_ / "out");
  // Rows: the sources named, by index, in the order given.
  const std::vector<std::vector<int>> rows = {{0}, {3, 1}, {4, 3, 2, 1, 0}, {2, 2, 0}};
  for (const auto& order : rows) {
    std::vector<std::string> args = {"compose", "-o", "out/strip.bmp"};
    for (int i : order) args.push_back("s" + std::to_string(i) + ".bmp");
    SCOPED_TRACE(::testing::PrintToString(args));

    const TCliResult result = RunCli(dir_.Path(), args);
    ASSERT_EQ(result.exit_code, 0) << result.err;
    const Bytes file = Read("out/strip.bmp");
    ASSERT_GE(file.size(), 54u);
    // Each source is 2 pixels wide, so the strip's width counts the cells: five files give 10.
    EXPECT_EQ(U32At(file, 18), 2 * order.size());
    EXPECT_EQ(U32At(file, 22), 3u);
    for (std::size_t cell = 0; cell < order.size(); ++cell) {
      // The right column and bottom row of the cell: cell 1 is read at (3, 2). A strip whose cells
      // were shifted by a pixel or more to the left would fail here.
      EXPECT_EQ(Pixel32At(file, static_cast<int>(2 * cell + 1), 2),
                OpaqueBgra(colours[order[cell]]))
          << "cell " << cell;
    }
  }
  // The output named with -o takes the place of the default one and is not written in addition to
  // it.
  EXPECT_FALSE(Exists("emotion_glyph.bmp"));
}

TEST_F(ComposeCliTest, LongOutputOptionAndArgumentsAfterDoubleDash) {
  // The name begins with a dash, so without the -- before it the program would have to take it for
  // options.
  Write("-first.bmp", Solid24(2, 2, 0x010203));
  const TCliResult result =
      RunCli(dir_.Path(), {"compose", "--output", "x.bmp", "--", "-first.bmp"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // One source 2 pixels wide gives a strip of width 2.
  EXPECT_EQ(U32At(Read("x.bmp"), 18), 2u);
}

// A 32-bit header whose image would need more than the 1 GiB the system
// creates, and no pixels.
Bytes HugeHeader() {
  // 20000 x 20000 pixels at 4 bytes are 1,600,000,000 bytes, above the limit of 1,073,741,824, so
  // the size in the header alone is enough to make the load fail.
  BmpLayout layout;
  layout.width = 20000;
  layout.height = 20000;
  layout.image_size = 0;
  return BuildBmp(layout);
}

// One way for compose to fail: what is done to a folder of good sources, the arguments, where
// standard output goes, and the exact message in each language. The messages are functions because
// some contain the scratch directory's path, which exists only once the row runs.
struct FailureRow {
  const char* name;
  std::function<void(const fs::path& dir)> damage;  // applied to four good sources
  std::vector<std::string> args;
  std::filesystem::path stdout_file;
  // The expected standard error, given the directory's full path.
  std::function<std::string(const std::string& dir)> japanese;
  std::function<std::string(const std::string& dir)> english;
};

// Runs each row once per language, each time in a new folder with four good sources and an older
// strip, and compares standard error exactly. Exit code 1, empty standard output and the untouched
// older strip must hold for each failure.
TEST_F(ComposeCliTest, FailuresSayWhatAndWhereInBothLanguagesExitOneAndWriteNothing) {
  // A message that names no file is preceded by the file it concerns, as
  // the command line named it; the Japanese texts are the window's.
  const std::vector<FailureRow> rows = {
      {"missing source",
       [](const fs::path& d) { fs::remove(d / "EMOTION_2_DISABLE.bmp"); },
       {"compose"},
       {},
       [](const std::string& d) {
         // The message ends with a blank, so the display adds no ".".
         return "glyphstrip-cli: ファイル " + d +
                "/EMOTION_2_DISABLE.bmp は開けません。 No such file or directory \n";
       },
       [](const std::string& d) {
         return "glyphstrip-cli: cannot open file " + d +
                "/EMOTION_2_DISABLE.bmp: No such file or directory\n";
       }},
      {"source without the BM mark",
       [](const fs::path& d) { WriteFile((d / "EMOTION_3_CLICK.bmp").string(), Bytes(60, 'X')); },
       {"compose"},
       {},
       [](const std::string&) {
         return std::string(
             "glyphstrip-cli: EMOTION_3_CLICK.bmp: ビットマップイメージが不正です.\n");
       },
       [](const std::string&) {
         return std::string("glyphstrip-cli: EMOTION_3_CLICK.bmp: not a valid bitmap image\n");
       }},
      {"first source shorter than a file header",
       [](const fs::path& d) {
         // Five bytes: the BM mark is there, but the 14-byte file header cannot be read in full,
         // so the error is a short read and not a bad image.
         WriteFile((d / "EMOTION_1_UP.bmp").string(), Bytes{'B', 'M', 0, 0, 0});
       },
       {"compose"},
       {},
       [](const std::string&) {
         return std::string("glyphstrip-cli: EMOTION_1_UP.bmp: ストリームからの読み取りエラー.\n");
       },
       [](const std::string&) {
         return std::string("glyphstrip-cli: EMOTION_1_UP.bmp: read error: the file ends early\n");
       }},
      {"named source in a folder, too large to create",
       [](const fs::path& d) {
         // The message must repeat sub/big.bmp as it was typed, folder included and without the
         // scratch directory's path.
         fs::create_directory(d / "sub");
         WriteFile((d / "sub/big.bmp").string(), HugeHeader());
       },
       {"compose", "EMOTION_1_UP.bmp", "sub/big.bmp"},
       {},
       [](const std::string&) {
         // 12 is ENOMEM on Linux. The Japanese text has a line break of its own, CR and LF, inside
         // the message, while the English one stays on one line.
         return std::string(
             "glyphstrip-cli: sub/big.bmp: システムエラー。コード：12.\r\nCannot allocate "
             "memory.\n");
       },
       [](const std::string&) {
         return std::string(
             "glyphstrip-cli: sub/big.bmp: system error 12: Cannot allocate memory\n");
       }},
      {"output directory missing",
       [](const fs::path&) {},
       {"compose", "-o", "no/such/dir/emotion_glyph.bmp"},
       {},
       [](const std::string& d) {
         return "glyphstrip-cli: ファイル \"" + d +
                "/no/such/dir/emotion_glyph.bmp\" を作成できません。No such file or directory.\n";
       },
       [](const std::string& d) {
         return "glyphstrip-cli: cannot create file " + d +
                "/no/such/dir/emotion_glyph.bmp: No such file or directory\n";
       }},
      {"standard output full",
       [](const fs::path&) {},
       {"compose", "-o", "-"},
       "/dev/full",
       [](const std::string&) {
         // Linux's /dev/full refuses each write for lack of space, so composing succeeds and the
         // failure comes from the output. No file name precedes the message, as standard output
         // has none.
         return std::string("glyphstrip-cli: ストリームへの書き込みエラー.\n");
       },
       [](const std::string&) {
         return std::string("glyphstrip-cli: write error: not everything could be written\n");
       }},
  };
  // Not a bitmap and unlike anything compose writes, so a strip that was replaced, emptied or cut
  // short would show in the comparison.
  const Bytes previous = {'o', 'l', 'd'};
  for (const FailureRow& row : rows) {
    for (const bool japanese : {true, false}) {
      SCOPED_TRACE(std::string(row.name) + (japanese ? ", Japanese" : ", English"));
      // Made anew for each language: the damage changes the folder, and a second run must not
      // start from what the first left.
      TScratchDir dir;
      for (const char* name : kSourceFileNames) {
        WriteFile((dir / name).string(), Solid24(2, 2, 0x336699));
      }
      WriteFile((dir / "emotion_glyph.bmp").string(), previous);
      // Comes after the good sources are in place, since the rows remove or overwrite some of
      // them.
      row.damage(dir.Path());

      const TCliResult result =
          RunCli(dir.Path(), row.args,
                 {.environment = japanese ? kJapanese : kEnglish, .stdout_file = row.stdout_file});
      EXPECT_EQ(result.exit_code, 1);
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.err, (japanese ? row.japanese : row.english)(dir.Path().string()));
      EXPECT_EQ(ReadFile((dir / "emotion_glyph.bmp").string()), previous);
      // The missing output folder of one row must not be created on the way to the error; no row
      // makes a folder of that name.
      EXPECT_FALSE(fs::exists(dir / "no"));
    }
  }
}

}  // namespace
}  // namespace glyphstrip::testkit
