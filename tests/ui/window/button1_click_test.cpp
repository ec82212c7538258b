// Pressing "Glyph 作成": what reaches the previews and the file, in which
// order, and what a failure leaves behind.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <sstream>

#include "composer/base/string_table.h"
#include "composer/compose/compose_glyph_strip.h"
#include "testing/bmp_builder.h"
#include "tests/ui/window/ui_test_support.h"
#include "ui/Unit1.h"
#include "ui/vcl/application.h"

namespace glyphstrip {
namespace {

namespace fs = std::filesystem;
using testkit::Bmp24;
using testkit::Bytes;
using testkit::ReadFile;
using testkit::TBoxCloser;
using testkit::WriteFile;

// Four 24-bit sources of 10 × 7, each its own colour, with a marker pixel.
void WriteSources(std::uint32_t tint = 0) {
  // The tint is XORed into every colour, so a second call writes sources that differ from the
  // first in each pixel but the white marker: 0x0F0F0F turns 0x3060C0 into 0x3F6FCF.
  const std::uint32_t colours[4] = {0x3060C0, 0xA0A0A0, 0xE08020, 0x20A050};
  for (int i = 0; i < 4; ++i) {
    const std::uint32_t c = colours[i] ^ tint;
    WriteFile(kSourceFileNames[i],
              Bmp24(10, 7, [c](int x, int y) { return x == 3 && y == 2 ? 0xFFFFFFu : c; }));
  }
}

// The bytes the composer itself writes for the present sources.
Bytes ExpectedStripBytes() {
  // Reads the sources from disk at the moment of the call, so it belongs after the WriteSources
  // whose strip is expected and before any of the files change. The strip is saved to memory only,
  // which keeps the glyph file absent for the tests that watch for it.
  TStringList sources;
  for (const char* name : kSourceFileNames) sources.Add(name);
  TBitmap strip;
  ComposeGlyphStrip(sources, strip);
  std::ostringstream out;
  strip.SaveToStream(out);
  const std::string s = out.str();
  return Bytes(s.begin(), s.end());
}

class Button1ClickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = NewForm(Form1);
    form_->show();
  }
  void TearDown() override {
    // The window is destroyed first and the global cleared after it, so that the next test does
    // not start with a pointer to a form that is gone.
    form_.reset();
    Form1 = nullptr;
  }
  // As the user does it: through the button's click and the event wrapper.
  void Press() { form_->Button1->click(); }

  // Each preview change as it happens, with what the controls hold then.
  void Record() {
    // Builds one slot for each signal. An entry such as "BitBtn1.Glyph n=4/1" means that BitBtn1
    // already counts 4 cells while SpeedButton1 still has 1; " file" is added when something of
    // the glyph file's name exists at that moment.
    auto note = [this](const char* what) {
      return [this, what] {
        events_.push_back(std::string(what) + " n=" + std::to_string(form_->BitBtn1->NumGlyphs()) +
                          "/" + std::to_string(form_->SpeedButton1->NumGlyphs()) +
                          (fs::exists(kGlyphFileName) ? " file" : ""));
      };
    };
    QObject::connect(form_->BitBtn1, &TBitBtn::NumGlyphsChanged, note("BitBtn1.NumGlyphs"));
    QObject::connect(form_->BitBtn1, &TBitBtn::GlyphChanged, note("BitBtn1.Glyph"));
    QObject::connect(form_->SpeedButton1, &TSpeedButton::NumGlyphsChanged,
                     note("SpeedButton1.NumGlyphs"));
    QObject::connect(form_->SpeedButton1, &TSpeedButton::GlyphChanged, note("SpeedButton1.Glyph"));
    QObject::connect(form_->Image1, &TImage::PictureChanged, note("Image1.Picture"));
  }

  // Declared first, so the scratch directory is set up before the form and outlives it.
  testkit::TScratchDirectory directory_;
  std::unique_ptr<TForm1, TFormDeleter> form_;
  std::vector<std::string> events_;
};

TEST_F(Button1ClickTest, CountsBeforeGlyphsThenPictureThenFile) {
  WriteSources();
  const Bytes expected = ExpectedStripBytes();
  Record();
  TBoxCloser closer;
  Press();
  EXPECT_TRUE(closer.Boxes().empty());
  // The second button's count is still 1 while the first gets its glyph, so the buttons are served
  // one after the other. No entry ends in " file" although the file is there after the press,
  // which proves that saving comes last.
  EXPECT_EQ(events_, (std::vector<std::string>{
                         "BitBtn1.NumGlyphs n=4/1",
                         "BitBtn1.Glyph n=4/1",
                         "SpeedButton1.NumGlyphs n=4/4",
                         "SpeedButton1.Glyph n=4/4",
                         "Image1.Picture n=4/4",
                     }));
  EXPECT_EQ(ReadFile(kGlyphFileName), expected);

  for (const TGlyphButton* button : {static_cast<TGlyphButton*>(form_->BitBtn1),
                                     static_cast<TGlyphButton*>(form_->SpeedButton1)}) {
    // Four sources of 10 columns make a strip 40 wide, and 40 divided by the count of 4 gives
    // cells of 10.
    EXPECT_EQ(button->ButtonGlyph().Glyph().Width(), 40);
    EXPECT_EQ(button->ButtonGlyph().Glyph().Height(), 7);
    EXPECT_EQ(button->ButtonGlyph().CellWidth(), 10);
  }
  ASSERT_NE(form_->Image1->Picture().Bitmap(), nullptr);
  EXPECT_EQ(form_->Image1->Picture().Bitmap()->Width(), 40);
}

TEST_F(Button1ClickTest, ALaterPressReplacesPreviewsAndFileWithoutRecounting) {
  WriteSources();
  Press();
  WriteSources(0x0F0F0F);
  const Bytes expected = ExpectedStripBytes();
  // Recording starts after the first press, so only the second one's changes are listed. The
  // counts are 4 by then and setting them again signals nothing; " file" comes from the strip
  // saved before.
  Record();
  Press();
  EXPECT_EQ(events_, (std::vector<std::string>{
                         "BitBtn1.Glyph n=4/4 file",
                         "SpeedButton1.Glyph n=4/4 file",
                         "Image1.Picture n=4/4 file",
                     }));
  EXPECT_EQ(ReadFile(kGlyphFileName), expected);
}

TEST_F(Button1ClickTest, PressingWhileDisabledUpdatesPreviewsShowingTheDisabledCell) {
  WriteSources();
  // Unchecking the box disables both buttons, yet the press must still hand them the new strip.
  form_->CheckBox1->SetChecked(false);
  Press();
  EXPECT_EQ(form_->BitBtn1->NumGlyphs(), 4);
  EXPECT_EQ(form_->BitBtn1->Look().state, bsDisabled);
  EXPECT_EQ(form_->SpeedButton1->Look().state, bsDisabled);
  EXPECT_FALSE(form_->BitBtn1->Glyph().Bitmap().Empty());
  EXPECT_NE(form_->Image1->Picture().Bitmap(), nullptr);
}

TEST_F(Button1ClickTest, AMissingSourceChangesNoControlAndWritesNoFile) {
  WriteSources();
  fs::remove(kSourceFileNames[2]);
  Record();
  TBoxCloser closer;
  Press();
  ASSERT_EQ(closer.Boxes().size(), 1u);
  const testkit::TShownBox& box = closer.Boxes()[0];
  // The open error ends with a blank, so nothing is appended.
  EXPECT_EQ(box.text.toStdString(), FOpenErrorMessage(ExpandFileName(kSourceFileNames[2]), ENOENT));
  EXPECT_EQ(box.title.toStdString(), Application->Title());
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  // No signal at all means that the failure came before the first control was touched. The counts
  // below are the ones the buttons start with, 2 and 1.
  EXPECT_TRUE(events_.empty());
  EXPECT_EQ(form_->BitBtn1->NumGlyphs(), 2);
  EXPECT_EQ(form_->SpeedButton1->NumGlyphs(), 1);
  EXPECT_TRUE(form_->BitBtn1->Glyph().Bitmap().Empty());
  EXPECT_TRUE(form_->SpeedButton1->Glyph().Bitmap().Empty());
  EXPECT_EQ(form_->Image1->Picture().Bitmap(), nullptr);
  EXPECT_FALSE(fs::exists(kGlyphFileName));
}

TEST_F(Button1ClickTest, AFailingPressKeepsThePreviousStripAndFile) {
  WriteSources();
  Press();
  const Bytes before = ReadFile(kGlyphFileName);
  // The pixels are fetched before the second press and compared with those held after it.
  const auto glyph_pixels = form_->BitBtn1->Glyph().Bitmap().SharedImage();
  const auto picture_pixels = form_->Image1->Picture().Bitmap()->SharedImage();
  // The three sources that remain also have new colours, so a preview or file made from them would
  // differ from the old strip.
  WriteSources(0x0F0F0F);
  fs::remove(kSourceFileNames[3]);
  TBoxCloser closer;
  Press();
  EXPECT_EQ(closer.Boxes().size(), 1u);
  EXPECT_EQ(form_->BitBtn1->Glyph().Bitmap().SharedImage(), glyph_pixels);
  EXPECT_EQ(form_->Image1->Picture().Bitmap()->SharedImage(), picture_pixels);
  EXPECT_EQ(ReadFile(kGlyphFileName), before);
}

TEST_F(Button1ClickTest, ASaveFailureComesAfterAllThreePreviewsHoldTheNewStrip) {
  WriteSources();
  // A directory under the glyph file's name makes creating the file fail while composing still
  // works.
  fs::create_directory(kGlyphFileName);
  Record();
  std::vector<std::string> at_box;
  // Copies the events when the box is seen, since a check after the press could not tell whether
  // the previews came before the error or after it.
  TBoxCloser closer([&](const testkit::TShownBox&) { at_box = events_; });
  Press();
  ASSERT_EQ(closer.Boxes().size(), 1u);
  // Two counts, two glyphs and one picture. Only the number is compared.
  EXPECT_EQ(at_box.size(), 5u) << "every preview was updated before the error";
  const std::string prefix =
      "ファイル \"" + ExpandFileName(kGlyphFileName) + "\" を作成できません。";
  // Only the start of the message is fixed; what follows it is left open.
  EXPECT_EQ(closer.Boxes()[0].text.toStdString().substr(0, prefix.size()), prefix);
  EXPECT_EQ(form_->SpeedButton1->Glyph().Bitmap().Width(), 40);
  EXPECT_TRUE(fs::is_directory(kGlyphFileName));
  // The window carries on: the next press, with the way cleared, saves.
  fs::remove(kGlyphFileName);
  Press();
  // The same closer is still counting, so a total of 1 means that the second press raised no
  // error.
  EXPECT_EQ(closer.Boxes().size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(kGlyphFileName));
}

}  // namespace
}  // namespace glyphstrip
