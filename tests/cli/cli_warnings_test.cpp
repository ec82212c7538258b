// The warnings of compose: what will look wrong in the strip, said on
// standard error without failing, and silenced by -q.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "composer/compose/compose_glyph_strip.h"
#include "testing/bmp_builder.h"
#include "tests/cli/cli_runner.h"

namespace glyphstrip::testkit {
namespace {

Bytes Opaque24(int width, int height) {
  return Bmp24(width, height, [](int x, int y) { return 0x204060u + x * 8 + y; });
}

// 2 × 2, opaque but for its bottom-left pixel, whose alpha is `corner`; the
// top-right pixel is black with alpha `black` (0: no black pixel).
Bytes CornerAlpha32(std::uint32_t corner, std::uint32_t black = 0xFF) {
  return Bmp32(2, 2, [=](int x, int y) {
    if (x == 0 && y == 1) return corner << 24 | 0x336699u;
    if (x == 1 && y == 0 && black != 0) return black << 24;
    return 0xFF336699u;
  });
}

// 4 × 4 24-bit, its last row's pixels missing from the file.
Bytes CutShort24() {
  Bytes file = Opaque24(4, 4);
  file.resize(file.size() - 12);
  return file;
}

Bytes CoreHeader24(int width, int height) {
  BmpLayout layout;
  layout.header_size = 12;
  layout.width = width;
  layout.height = height;
  layout.bits_per_pixel = 24;
  layout.pixels = PackRows(width, height, 24, false, [](int, int) { return 0x102030u; });
  return BuildBmp(layout);
}

Bytes TopDown32(int width, int height) {
  return Bmp32(
      width, height, [](int, int) { return 0xFF405060u; }, true);
}

struct WarningRow {
  const char* name;
  std::array<Bytes, 4> sources;  // in cell order
  std::string english;
  std::string japanese;
};

TEST(WarningsCliTest, EachWarningInBothLanguagesAndTheStripStillWritten) {
  const std::vector<WarningRow> rows = {
      {"first source empty",
       {Bytes{}, Opaque24(2, 2), Opaque24(3, 3), Opaque24(2, 2)},
       "glyphstrip-cli: EMOTION_1_UP.bmp: warning: no pixels: the strip will be empty\n",
       "glyphstrip-cli: EMOTION_1_UP.bmp: 警告: ピクセルがありません。ストリップは空になります\n"},
      {"sources of other sizes, by either header kind; top-down of the same size is no other",
       {Opaque24(3, 2), Opaque24(4, 2), TopDown32(3, 2), CoreHeader24(3, 3)},
       "glyphstrip-cli: EMOTION_2_DISABLE.bmp: warning: scaled from 4x2 to the cell's 3x2\n"
       "glyphstrip-cli: EMOTION_4_DOWN.bmp: warning: scaled from 3x3 to the cell's 3x2\n",
       "glyphstrip-cli: EMOTION_2_DISABLE.bmp: 警告: 4×2 からセルの 3×2 に拡大縮小されます\n"
       "glyphstrip-cli: EMOTION_4_DOWN.bmp: 警告: 3×3 からセルの 3×2 に拡大縮小されます\n"},
      {"bottom-left pixel fully transparent",
       {CornerAlpha32(0), Opaque24(2, 2), Opaque24(2, 2), Opaque24(2, 2)},
       "glyphstrip-cli: EMOTION_1_UP.bmp: warning: the bottom-left pixel is fully transparent, "
       "so black once premultiplied: the buttons will key out every black pixel\n",
       "glyphstrip-cli: EMOTION_1_UP.bmp: 警告: "
       "左下のピクセルが完全に透明で、乗算済みの色は黒になり"
       "ます。ボタンでは黒いピクセルがすべて透過されます\n"},
      {"bottom-left pixel all but transparent",
       {CornerAlpha32(1), Opaque24(2, 2), Opaque24(2, 2), Opaque24(2, 2)},
       "",
       ""},
      // The key is black, but no black pixel shows: nothing is lost, as with
      // the samples' faces. A black pixel less than half opaque barely shows.
      {"transparent bottom-left pixel and no black one that shows",
       {CornerAlpha32(0, 0), CornerAlpha32(0, 127), Opaque24(2, 2), Opaque24(2, 2)},
       "",
       ""},
      // Opaque black in a later cell is keyed out as much as in the first.
      {"transparent bottom-left pixel and a black one in another cell",
       {CornerAlpha32(0, 0), Opaque24(2, 2), CornerAlpha32(0xFF, 128), Opaque24(2, 2)},
       "glyphstrip-cli: EMOTION_1_UP.bmp: warning: the bottom-left pixel is fully transparent, "
       "so black once premultiplied: the buttons will key out every black pixel\n",
       "glyphstrip-cli: EMOTION_1_UP.bmp: 警告: "
       "左下のピクセルが完全に透明で、乗算済みの色は黒になり"
       "ます。ボタンでは黒いピクセルがすべて透過されます\n"},
      {"pixel data that ends early, in cell order with the others",
       {Opaque24(4, 4), CutShort24(), Opaque24(3, 4), CutShort24()},
       "glyphstrip-cli: EMOTION_2_DISABLE.bmp: warning: the pixel data ends early: the pixels it "
       "lacks are zero (black, or the palette's first colour)\n"
       "glyphstrip-cli: EMOTION_3_CLICK.bmp: warning: scaled from 3x4 to the cell's 4x4\n"
       "glyphstrip-cli: EMOTION_4_DOWN.bmp: warning: the pixel data ends early: the pixels it "
       "lacks are zero (black, or the palette's first colour)\n",
       "glyphstrip-cli: EMOTION_2_DISABLE.bmp: 警告: ピクセルデータが途中で終わっています。"
       "足りないピクセルは 0 (黒、またはパレットの最初の色) になります\n"
       "glyphstrip-cli: EMOTION_3_CLICK.bmp: 警告: 3×4 からセルの 4×4 に拡大縮小されます\n"
       "glyphstrip-cli: EMOTION_4_DOWN.bmp: 警告: ピクセルデータが途中で終わっています。"
       "足りないピクセルは 0 (黒、またはパレットの最初の色) になります\n"},
      // All fourth bytes zero: taken as opaque, so the corner is not clear.
      {"32-bit source without alpha",
       {Bmp32(2, 2, [](int, int) { return 0x00336699u; }), Opaque24(2, 2), Opaque24(2, 2),
        Opaque24(2, 2)},
       "",
       ""},
      // The strip's corner is the first source's; a clear one later is not.
      {"transparent corner in a later source",
       {Opaque24(2, 2), CornerAlpha32(0), Opaque24(2, 2), Opaque24(2, 2)},
       "",
       ""},
  };
  for (const WarningRow& row : rows) {
    for (const bool japanese : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (japanese ? ", Japanese" : ", English"));
      TScratchDir dir;
      for (std::size_t i = 0; i < row.sources.size(); ++i) {
        WriteFile((dir / kSourceFileNames[i]).string(), row.sources[i]);
      }
      const TCliResult result =
          RunCli(dir.Path(), {"compose"}, {.environment = japanese ? kJapanese : kEnglish});
      EXPECT_EQ(result.exit_code, 0);
      EXPECT_EQ(result.err, japanese ? row.japanese : row.english);
      EXPECT_TRUE(std::filesystem::exists(dir / "emotion_glyph.bmp"));

      const TCliResult quiet =
          RunCli(dir.Path(), {"compose", "-q"}, {.environment = japanese ? kJapanese : kEnglish});
      EXPECT_EQ(quiet.exit_code, 0);
      EXPECT_EQ(quiet.err, "");
    }
  }
}

}  // namespace
}  // namespace glyphstrip::testkit
