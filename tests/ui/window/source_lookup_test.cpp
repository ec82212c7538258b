// The press reads each state from its .bmp, else its .png, else its .svg,
// each file read by its content; the strip is emotion_glyph.bmp whatever
// the sources were.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "composer/base/string_table.h"
#include "composer/compose/source_names.h"
#include "testing/bmp_builder.h"
#include "testing/svg_builder.h"
#include "tests/ui/window/ui_test_support.h"
#include "ui/Unit1.h"

namespace glyphstrip {
namespace {

namespace fs = std::filesystem;
using testkit::Bytes;

// A file of 6 × 5 pixels whose colour tells which file it is: BMP or PNG
// bytes, whatever its name says.
Bytes Art(bool png, std::uint32_t colour) {
  auto rgb = [colour](int x, int y) { return x == 1 && y == 1 ? 0xFFFFFFu : colour; };
  return png ? testkit::Png24(6, 5, rgb) : testkit::Bmp24(6, 5, rgb);
}

Bytes StripBytesOf(const std::vector<std::string>& names) {
  return testkit::FileBytesOf(*testkit::ComposedStrip(names));
}

class SourceLookupTest : public ::testing::Test {
 protected:
  void Press() { form_->Button1->click(); }

  testkit::TScratchDirectory directory_;
  testkit::TShownMainForm form_;
};

TEST_F(SourceLookupTest, EachStateIsReadFromItsFirstExtensionThatExists) {
  struct TFile {
    const char* name;
    bool png;  // the bytes; the name's extension never decides
  };
  // Every file a colour of its own, so that a wrong choice changes the strip.
  const std::vector<TFile> files = {
      {"EMOTION_1_UP.bmp", false},      {"EMOTION_1_UP.png", true},       // the BMP wins
      {"EMOTION_2_DISABLE.png", true},  {"EMOTION_2_DISABLE.svg", true},  // then the PNG
      {"EMOTION_3_CLICK.svg", true},                                      // an SVG name, PNG bytes
      {"EMOTION_4_DOWN.png", false},                                      // a PNG name, BMP bytes
      {"EMOTION_4_DOWN@2x.bmp", false},                                   // not the 1x set's
  };
  std::uint32_t colour = 0x102030;
  for (const TFile& file : files) {
    testkit::WriteFile(file.name, Art(file.png, colour));
    colour += 0x151515;
  }
  testkit::TBoxCloser closer;
  Press();
  EXPECT_TRUE(closer.Boxes().empty());
  EXPECT_EQ(testkit::ReadFile(kGlyphFileName),
            StripBytesOf({"EMOTION_1_UP.bmp", "EMOTION_2_DISABLE.png", "EMOTION_3_CLICK.svg",
                          "EMOTION_4_DOWN.png"}));
  EXPECT_FALSE(fs::exists("emotion_glyph.png"));
  EXPECT_FALSE(fs::exists("emotion_glyph@2x.bmp"));
}

TEST_F(SourceLookupTest, SvgArtComposesWhereNoBmpOrPngIs) {
  // The first state sets the cell: 6 × 5 pixels, an SVG drawn at its own
  // size; the third, also SVG, is drawn straight at that size.
  testkit::WriteFile("EMOTION_1_UP.svg", testkit::SvgBytes("width='6' height='5'",
                                                           testkit::SvgRect(1, 1, 4, 3, 0x2080F0)));
  testkit::WriteFile("EMOTION_2_DISABLE.png", Art(true, 0x663399));
  testkit::WriteFile(
      "EMOTION_3_CLICK.svg",
      testkit::SvgBytes("width='60' height='50'", testkit::SvgRect(0, 0, 30, 50, 0xF08020, 0.5)));
  testkit::WriteFile("EMOTION_4_DOWN.bmp", Art(false, 0x996633));
  testkit::TBoxCloser closer;
  Press();
  ASSERT_TRUE(closer.Boxes().empty()) << closer.Boxes()[0].text.toStdString();
  EXPECT_EQ(form_->Image1->Picture().Bitmap()->Width(), 24);
  EXPECT_EQ(testkit::ReadFile(kGlyphFileName),
            StripBytesOf({"EMOTION_1_UP.svg", "EMOTION_2_DISABLE.png", "EMOTION_3_CLICK.svg",
                          "EMOTION_4_DOWN.bmp"}));
}

TEST_F(SourceLookupTest, AStateWithNoFileIsReportedByItsBmpName) {
  testkit::WriteFile("EMOTION_1_UP.png", Art(true, 0x336699));
  testkit::WriteFile("EMOTION_2_DISABLE.bmp", Art(false, 0x663399));
  testkit::WriteFile("EMOTION_4_DOWN.svg", Art(true, 0x996633));
  // A link that leads nowhere is no file.
  fs::create_symlink("gone.png", "EMOTION_3_CLICK.png");
  testkit::TBoxCloser closer;
  Press();
  ASSERT_EQ(closer.Boxes().size(), 1u);
  EXPECT_EQ(closer.Boxes()[0].text.toStdString(),
            FOpenErrorMessage(ExpandFileName("EMOTION_3_CLICK.bmp"), ENOENT));
  EXPECT_FALSE(fs::exists(kGlyphFileName));
}

}  // namespace
}  // namespace glyphstrip
