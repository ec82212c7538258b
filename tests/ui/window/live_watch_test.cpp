// `glyphstrip --watch`: after the first press, a saved source presses again
// (compose, preview, save) once its change has settled, however the editor
// saves; a failure is shown once until a composition succeeds, and a click
// always shows its own.
#include "ui/live_watch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "composer/compose/source_names.h"
#include "testing/bmp_builder.h"
#include "tests/ui/window/ui_test_support.h"
#include "ui/Unit1.h"

namespace glyphstrip {
namespace {

namespace fs = std::filesystem;
using testkit::Bytes;
using testkit::ReadFile;

// Long enough for a loaded machine; a change settles within 150 ms.
constexpr int kWaitMs = 10000;

Bytes Source(int state, std::uint32_t tint) {
  const std::uint32_t colours[4] = {0x3060C0, 0xA0A0A0, 0xE08020, 0x20A050};
  const std::uint32_t c = colours[state] ^ tint;
  return testkit::Bmp24(8, 6, [c](int x, int y) { return x == 2 && y == 3 ? 0xFFFFFFu : c; });
}

// The strip the composer makes of the four state images here.
std::unique_ptr<TBitmap> Composed() {
  return testkit::ComposedStrip({std::begin(kSourceFileNames), std::end(kSourceFileNames)});
}

Bytes PixelsOf(const TBitmap& strip) {
  const TImageData& image = strip.Image();
  return Bytes(image.pixels.data(), image.pixels.data() + image.pixels.size());
}

class LiveWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int state = 0; state < 4; ++state) {
      testkit::WriteFile(kSourceFileNames[state], Source(state, 0));
    }
    StartLiveWatch(*form_.get());
    QObject::connect(form_->BitBtn1, &TBitBtn::GlyphChanged, [this] { ++presses_; });
  }

  void Click() { form_->Button1->click(); }

  // Waits until `count` presses have reached the previews.
  bool PressedTimes(int count) {
    return QTest::qWaitFor([&] { return presses_ >= count; }, kWaitMs);
  }

  // The previews and the file hold the strip of the sources as they are now.
  void ExpectPreviewsAndFileOfTheSources() {
    const auto strip = Composed();
    EXPECT_EQ(PixelsOf(form_->BitBtn1->Glyph().Bitmap()), PixelsOf(*strip));
    EXPECT_EQ(PixelsOf(form_->SpeedButton1->Glyph().Bitmap()), PixelsOf(*strip));
    ASSERT_NE(form_->Image1->Picture().Bitmap(), nullptr);
    EXPECT_EQ(PixelsOf(*form_->Image1->Picture().Bitmap()), PixelsOf(*strip));
    EXPECT_EQ(ReadFile(kGlyphFileName), testkit::FileBytesOf(*strip));
  }

  testkit::TScratchDirectory directory_;
  testkit::TShownMainForm form_;
  testkit::TBoxCloser closer_;
  int presses_ = 0;
};

TEST_F(LiveWatchTest, EachWayOfSavingASourcePressesAgain) {
  Click();
  ASSERT_EQ(presses_, 1);
  int expected = 1;

  testkit::SaveAsEditorDoes(kSourceFileNames[1], Source(1, 0x0F0F0F));
  ASSERT_TRUE(PressedTimes(++expected)) << "written beside and renamed over";
  ExpectPreviewsAndFileOfTheSources();

  {
    std::ofstream in_place(kSourceFileNames[2], std::ios::binary | std::ios::trunc);
    const Bytes bytes = Source(2, 0x300030);
    in_place.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
  }
  ASSERT_TRUE(PressedTimes(++expected)) << "written in place";
  ExpectPreviewsAndFileOfTheSources();

  // Removed: the press fails and says so; made again as a PNG: read from there.
  fs::remove(kSourceFileNames[3]);
  ASSERT_TRUE(QTest::qWaitFor([&] { return closer_.Boxes().size() == 1; }, kWaitMs));
  testkit::SaveAsEditorDoes("EMOTION_4_DOWN.png",
                            testkit::Png24(5, 5, [](int x, int) { return 0x112233u * x; }));
  ASSERT_TRUE(PressedTimes(++expected)) << "a PNG where the BMP was";
  const Bytes before = ReadFile(kGlyphFileName);
  testkit::WriteFile(kSourceFileNames[3], Source(3, 0));
  ASSERT_TRUE(PressedTimes(++expected)) << "a BMP beside the PNG, which it then wins over";
  EXPECT_NE(ReadFile(kGlyphFileName), before);
  ExpectPreviewsAndFileOfTheSources();
  EXPECT_EQ(presses_, expected);
  EXPECT_EQ(closer_.Boxes().size(), 1u);
}

TEST_F(LiveWatchTest, ABurstOfSavesIsComposedOnce) {
  Click();
  // A "save all": every source, one after another, the window taking in
  // each change before the next comes.
  for (int state = 0; state < 4; ++state) {
    testkit::SaveAsEditorDoes(kSourceFileNames[state], Source(state, 0x224466));
    QCoreApplication::processEvents();
  }
  ASSERT_TRUE(PressedTimes(2));
  ExpectPreviewsAndFileOfTheSources();
  // One more save: had the burst pressed twice, this would be the fourth press.
  testkit::SaveAsEditorDoes(kSourceFileNames[0], Source(0, 0x010101));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return ReadFile(kGlyphFileName) == testkit::FileBytesOf(*Composed()); }, kWaitMs));
  EXPECT_EQ(presses_, 3);
}

TEST_F(LiveWatchTest, AFailureIsShownOnceUntilACompositionSucceeds) {
  Click();
  // Every press from now on previews its strip and then fails to save it.
  fs::remove(kGlyphFileName);
  fs::create_directory(kGlyphFileName);
  testkit::SaveAsEditorDoes(kSourceFileNames[0], Source(0, 0x000010));
  ASSERT_TRUE(PressedTimes(2));
  EXPECT_EQ(closer_.Boxes().size(), 1u);
  testkit::SaveAsEditorDoes(kSourceFileNames[0], Source(0, 0x000020));
  ASSERT_TRUE(PressedTimes(3));
  EXPECT_EQ(closer_.Boxes().size(), 1u) << "the same failure again is not shown again";

  fs::remove(kGlyphFileName);
  testkit::SaveAsEditorDoes(kSourceFileNames[0], Source(0, 0x000030));
  ASSERT_TRUE(PressedTimes(4));
  ExpectPreviewsAndFileOfTheSources();
  EXPECT_EQ(closer_.Boxes().size(), 1u);

  // Once one has succeeded, the next failure is shown.
  testkit::SaveAsEditorDoes(kSourceFileNames[1], {'B', 'M', 0});
  ASSERT_TRUE(QTest::qWaitFor([&] { return closer_.Boxes().size() == 2; }, kWaitMs));
  EXPECT_EQ(presses_, 4) << "a composition that fails changes no preview";
  // A click shows its failure whatever the watch showed before.
  Click();
  EXPECT_EQ(closer_.Boxes().size(), 3u);
  EXPECT_EQ(closer_.Boxes()[1].text, closer_.Boxes()[2].text);
}

TEST_F(LiveWatchTest, ALinkedSourceIsWatchedWhereItLeads) {
  fs::create_directory("art");
  fs::rename(kSourceFileNames[0], "art/up.bmp");
  fs::create_symlink("art/up.bmp", kSourceFileNames[0]);
  Click();
  testkit::SaveAsEditorDoes("art/up.bmp", Source(0, 0x405060));
  ASSERT_TRUE(PressedTimes(2));
  ExpectPreviewsAndFileOfTheSources();
}

TEST_F(LiveWatchTest, TheWatchFollowsTheFolderOfTheLastPress) {
  Click();
  fs::create_directory("other");
  for (int state = 0; state < 4; ++state) {
    testkit::WriteFile("other/" + std::string(kSourceFileNames[state]), Source(state, 0x111111));
  }
  fs::current_path("other");
  Click();
  ASSERT_EQ(presses_, 2);
  testkit::SaveAsEditorDoes(kSourceFileNames[2], Source(2, 0x0000FF));
  ASSERT_TRUE(PressedTimes(3));
  ExpectPreviewsAndFileOfTheSources();
}

}  // namespace
}  // namespace glyphstrip
