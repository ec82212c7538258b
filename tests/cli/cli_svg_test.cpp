// glyphstrip-cli with SVG sources: compose and tree take them by content
// whatever their names, mixed with BMP and PNG, into the reference strip;
// info reports the size they draw at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "composer/bitmap/tbitmap.h"
#include "composer/png/png_writer.h"
#include "testing/bmp_builder.h"
#include "testing/png_builder.h"
#include "testing/reference_compose.h"
#include "testing/svg_builder.h"
#include "tests/cli/cli_runner.h"

namespace glyphstrip::testkit {
namespace {

// Feeds SVG images to compose, tree and info, mixed with BMP and PNG, and compares the results
// with strips built in this process or with exact text. Picture draws one fixed translucent
// drawing, and its argument supplies the attributes that decide the size. The fixture writes
// sources under one scratch directory, and Reference reads those same files back, so a set must be
// written before its reference is asked for.
Bytes Picture(const std::string& size) {
  return SvgBytes(size, "<circle cx='8' cy='6' r='5' fill='#D06020' fill-opacity='0.75'/>" +
                            SvgRect(0, 0, 4, 4, 0x2050C0, 0.5));
}

// All paths given to Write, Read, WriteSet and Reference are relative to dir_. A folder argument
// is joined to the file name as plain text, so it is either empty or ends in a slash.
class SvgCliTest : public ::testing::Test {
 protected:
  void Write(const std::string& name, const Bytes& bytes) const {
    // Makes the folders a name such as "icons/a/EMOTION_1_UP.bmp" needs; folders that exist
    // already are left as they are.
    std::filesystem::create_directories((dir_ / name).parent_path());
    WriteFile((dir_ / name).string(), bytes);
  }
  Bytes Read(const std::string& name) const { return ReadFile((dir_ / name).string()); }
  // The state images under their usual names, whatever they hold: an SVG
  // first, a gzip-compressed one, a BMP and a PNG.
  void WriteSet(const std::string& folder) const {
    Write(folder + "EMOTION_1_UP.bmp", Picture("width='16' height='12'"));
    Write(folder + "EMOTION_2_DISABLE.bmp", Gzip(Picture("viewBox='0 0 16 12'")));
    Write(folder + "EMOTION_3_CLICK.bmp", Bmp24(16, 12, [](int x, int y) { return x * y * 999u; }));
    PngLayout png;
    // 5x7 differs from the 16x12 of the other three, so the set also mixes sizes.
    png.width = 5;
    png.height = 7;
    // Four samples for each pixel, 140 in all. The modulo keeps them within 8 bits: i = 36 gives
    // 252, i = 37 gives 259 % 256 = 3.
    for (int i = 0; i < 5 * 7 * 4; ++i)
      png.samples.push_back(static_cast<std::uint16_t>(i * 7 % 256));
    Write(folder + "EMOTION_4_DOWN.bmp", BuildPng(png));
  }
  // The strip the reference steps make of the set in `folder`.
  Bytes Reference(const std::string& folder, bool as_png = false) const {
    // The order of the names is the order of the states in the strip, so it has to follow the
    // numbering.
    TStringList names;
    for (const char* state : {"EMOTION_1_UP.bmp", "EMOTION_2_DISABLE.bmp", "EMOTION_3_CLICK.bmp",
                              "EMOTION_4_DOWN.bmp"}) {
      names.Add((dir_ / (folder + state)).string());
    }
    TBitmap strip;
    ComposeReference(names, strip);
    // One file at the top of dir_, overwritten by each call; its bytes are read back before
    // returning, so earlier results stay valid.
    const std::string out = (dir_ / "expected").string();
    if (as_png) {
      SavePngFile(strip.Image(), strip.AlphaFormat(), out);
    } else {
      strip.SaveToFile(out);
    }
    return ReadFile(out);
  }

  TScratchDir dir_;
};

TEST_F(SvgCliTest, ComposesSvgSourcesIntoTheReferenceStrip) {
  WriteSet("");
  const TCliResult bmp = RunCli(dir_.Path(), {"compose"});
  ASSERT_EQ(bmp.exit_code, 0) << bmp.err;
  EXPECT_EQ(Read("emotion_glyph.bmp"), Reference(""));
  // No option asks for PNG here; the output name is the only thing that differs from the run
  // above.
  const TCliResult png = RunCli(dir_.Path(), {"compose", "-o", "strip.png"});
  ASSERT_EQ(png.exit_code, 0) << png.err;
  EXPECT_EQ(Read("strip.png"), Reference("", true));
}

TEST_F(SvgCliTest, ATreeComposesSvgSources) {
  WriteSet("icons/a/");
  WriteSet("icons/b/");
  const TCliResult result = RunCli(dir_.Path(), {"tree", "icons"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // One strip for each folder below icons, hence two.
  EXPECT_NE(result.out.find("2 composed, 0 up to date, 0 failed"), std::string::npos) << result.out;
  EXPECT_EQ(Read("icons/a/emotion_glyph.bmp"), Reference("icons/a/"));
  EXPECT_EQ(Read("icons/b/emotion_glyph.bmp"), Reference("icons/b/"));
}

TEST_F(SvgCliTest, AFailingSvgNamesItsFile) {
  WriteSet("");
  // The g element is still open when svg closes, so this is not well-formed XML. It replaces the
  // third source of an otherwise good set, and the message must name that one.
  Write("EMOTION_3_CLICK.bmp", TextBytes("<svg xmlns='http://www.w3.org/2000/svg'><g></svg>"));
  const TCliResult result = RunCli(dir_.Path(), {"compose"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "glyphstrip-cli: EMOTION_3_CLICK.bmp: not a valid bitmap image\n");
}

TEST_F(SvgCliTest, InfoReportsTheSizeAnSvgDrawsAt) {
  // Both sizes are present and disagree: 16x12 from the attributes, 4x3 from the viewBox. The
  // attributes win.
  Write("plain.svg", Picture("width='16' height='12' viewBox='0 0 4 3'"));
  // With only a viewBox, its size counts, and the fractional width 10.5 is reported as 11.
  Write("packed.svgz", Gzip(Picture("viewBox='0 0 10.5 7'")));
  // Neither width and height nor a viewBox, so there is no size to draw at and info reports an
  // error.
  Write("sizeless.svg", Picture(""));
  const TCliResult human = RunCli(dir_.Path(), {"info", "plain.svg", "packed.svgz"});
  ASSERT_EQ(human.exit_code, 0) << human.err;
  EXPECT_EQ(human.out,
            "plain.svg: 16x12 pf32bit, SVG, size from width and height\n"
            "packed.svgz: 11x7 pf32bit, SVG, size from viewBox, gzip-compressed\n");
  const TCliResult json =
      RunCli(dir_.Path(), {"info", "--json", "plain.svg", "packed.svgz", "sizeless.svg"});
  // One bad file makes the exit code 1, yet the two good ones are still reported, and the failure
  // gets its own JSON line on standard output.
  EXPECT_EQ(json.exit_code, 1);
  EXPECT_EQ(json.out,
            "{\"file\":\"plain.svg\",\"format\":\"svg\",\"width\":16,\"height\":12,"
            "\"pixel_format\":\"pf32bit\",\"size_from\":\"width_height\",\"compressed\":false}\n"
            "{\"file\":\"packed.svgz\",\"format\":\"svg\",\"width\":11,\"height\":7,"
            "\"pixel_format\":\"pf32bit\",\"size_from\":\"viewbox\",\"compressed\":true}\n"
            "{\"file\":\"sizeless.svg\",\"error\":\"EInvalidGraphic\","
            "\"message\":\"not a valid bitmap image\"}\n");
}

// The program loads SVG support only for an SVG source: a copy of it with
// no SVG module where the installed one lies composes BMP and PNG sets as
// ever, and says which file it lacks for an SVG one.
TEST_F(SvgCliTest, WithoutItsSvgModuleOnlySvgSourcesFail) {
  // The copy sits in usr/bin because the module is looked for relative to the program: the path in
  // the message checked at the end starts at this usr folder, where no module was put.
  const std::filesystem::path program = dir_ / "usr/bin/glyphstrip-cli";
  std::filesystem::create_directories(program.parent_path());
  std::filesystem::copy_file(GLYPHSTRIP_CLI_PATH, program);
  Write("set/EMOTION_1_UP.bmp", Bmp24(4, 3, [](int x, int y) { return x * 0x10203u + y; }));
  // The other three states are copies of the first, so the set holds BMP sources alone.
  for (const char* state : {"EMOTION_2_DISABLE.bmp", "EMOTION_3_CLICK.bmp", "EMOTION_4_DOWN.bmp"})
    Write(std::string("set/") + state, Read("set/EMOTION_1_UP.bmp"));
  TCliOptions options;
  options.program = program;
  const TCliResult bmp = RunCli(dir_ / "set", {"compose"}, options);
  ASSERT_EQ(bmp.exit_code, 0) << bmp.err;
  EXPECT_EQ(Read("set/emotion_glyph.bmp"), Reference("set/"));

  Write("art.svg", Picture("width='16' height='12'"));
  const TCliResult svg = RunCli(dir_.Path(), {"info", "art.svg"}, options);
  EXPECT_EQ(svg.exit_code, 1);
  // The message carries a path with symbolic links resolved, so the expected one goes through
  // canonical in case the scratch directory is reached through a link.
  EXPECT_EQ(svg.err, "glyphstrip-cli: cannot open file " +
                         (std::filesystem::canonical(dir_.Path()) / "usr" /
                          GLYPHSTRIP_SVG_MODULE_DIR / "glyphstrip-svg.so")
                             .string() +
                         ": No such file or directory\n");
}

}  // namespace
}  // namespace glyphstrip::testkit
