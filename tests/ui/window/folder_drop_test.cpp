// Dropping on the window: a folder, or files of one folder, becomes the
// current directory and is pressed as "Glyph 作成" would be; anything else is
// refused and changes nothing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <filesystem>
#include <optional>

#include "composer/compose/compose_glyph_strip.h"
#include "testing/bmp_builder.h"
#include "tests/ui/window/ui_test_support.h"
#include "ui/Unit1.h"

namespace glyphstrip {
namespace {

namespace fs = std::filesystem;
using testkit::TBoxCloser;

// Fills a folder with the images a press needs, making parent folders as required; writing into a
// folder that already exists is fine.
void WriteSources(const fs::path& folder) {
  fs::create_directories(folder);
  for (const char* name : kSourceFileNames) {
    // Pixels vary with x and y so the images are not flat, while their width of 6 is what the
    // strip width is checked against later.
    testkit::WriteFile((folder / name).string(), testkit::Bmp24(6, 5, [](int x, int y) {
                         return static_cast<std::uint32_t>(x * 40 + y * 0x2000);
                       }));
  }
}

class FolderDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No row drops this folder, so finding it still current proves that a refused drop moved
    // nowhere.
    start_ = directory_.Path() / "start";
    fs::create_directory(start_);
    fs::current_path(start_);
    WriteSources(directory_.Path() / "a");
    WriteSources(directory_.Path() / "a" / "inner");
    WriteSources(directory_.Path() / "b");
    fs::create_directory(directory_.Path() / "empty");
    // The window is made last, once the start folder is current and the folders to drop are
    // filled. shown_ owns it; form_ just points to it.
    form_ = shown_.emplace().get();
  }

  std::string Path(const std::string& relative) const {
    return (directory_.Path() / relative).string();
  }

  struct TOutcome {
    bool enter_accepted;
    bool drop_accepted;
    Qt::DropAction action;
  };

  // A drag entering over `target`, then dropped there, with these URLs.
  TOutcome Drop(const QList<QUrl>& urls, QWidget* target = nullptr,
                Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) {
    if (target == nullptr) target = form_;
    QMimeData data;
    data.setUrls(urls);
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    // The events hold a pointer to data and do not own it, so data has to live until both have
    // been delivered.
    QDragEnterEvent enter(at.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    // Work that the drop has queued runs here, before the caller looks at the current folder, the
    // strip file or the message boxes.
    QCoreApplication::processEvents();
    // The action is read back from the drop event, where the receiver may have replaced the
    // proposed one.
    return {enter.isAccepted(), drop.isAccepted(), drop.dropAction()};
  }

  QUrl Local(const std::string& relative) const {
    return QUrl::fromLocalFile(QString::fromStdString(Path(relative)));
  }

  // Members are destroyed in reverse order, so the window goes before the scratch directory it
  // works in.
  testkit::TScratchDirectory directory_;
  fs::path start_;
  std::optional<testkit::TShownMainForm> shown_;
  TForm1* form_ = nullptr;
};

TEST_F(FolderDropTest, AFolderOrFilesOfOneFolderAreEnteredAndPressed) {
  struct Row {
    const char* name;
    QList<QUrl> urls;
    std::string folder;
  };
  // Neighbouring rows lead to different folders, so a drop that did nothing would leave the wrong
  // folder current and fail.
  const std::vector<Row> rows = {
      {"a folder", {Local("a")}, "a"},
      {"a folder with a trailing slash",
       {QUrl::fromLocalFile(QString::fromStdString(Path("b/")))},
       "b"},
      {"one state image", {Local("a/EMOTION_3_CLICK.bmp")}, "a"},
      {"all four state images",
       {Local("b/EMOTION_1_UP.bmp"), Local("b/EMOTION_2_DISABLE.bmp"),
        Local("b/EMOTION_3_CLICK.bmp"), Local("b/EMOTION_4_DOWN.bmp")},
       "b"},
      {"a folder and a file inside it",
       {Local("a/inner"), Local("a/inner/EMOTION_1_UP.bmp")},
       "a/inner"},
      {"a folder named with this machine's host name",
       {QUrl("file://localhost" + QUrl::fromLocalFile(QString::fromStdString(Path("a"))).path())},
       "a"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path folder = directory_.Path() / row.folder;
    // Folder "a" comes up three times; a strip left by an earlier row would otherwise satisfy the
    // exists check without a new press.
    fs::remove(folder / kGlyphFileName);
    TBoxCloser closer;
    const TOutcome outcome = Drop(row.urls);
    EXPECT_TRUE(outcome.enter_accepted);
    EXPECT_TRUE(outcome.drop_accepted);
    EXPECT_EQ(outcome.action, Qt::LinkAction) << "never a move: the source keeps its files";
    EXPECT_EQ(fs::current_path(), folder);
    EXPECT_TRUE(fs::exists(folder / kGlyphFileName));
    EXPECT_TRUE(closer.Boxes().empty());
  }
  ASSERT_NE(form_->Image1->Picture().Bitmap(), nullptr);
  // Four images, each 6 pixels wide, side by side make 24.
  EXPECT_EQ(form_->Image1->Picture().Bitmap()->Width(), 24);
  EXPECT_EQ(form_->BitBtn1->NumGlyphs(), 4);
}

TEST_F(FolderDropTest, ADropOnAControlReachesTheWindow) {
  // The events go to the image control, not the form, yet the folder must change just as if the
  // form had been hit.
  const TOutcome outcome = Drop({Local("a")}, form_->Image1);
  EXPECT_TRUE(outcome.drop_accepted);
  EXPECT_EQ(fs::current_path(), directory_.Path() / "a");
  EXPECT_TRUE(fs::exists(directory_.Path() / "a" / kGlyphFileName));
}

TEST_F(FolderDropTest, CopyIsTakenWhenTheSourceOffersNoLink) {
  // With linking left out, copy and move remain, and copy must be chosen; the row that offers
  // nothing but a move is refused in the next test.
  const TOutcome outcome = Drop({Local("a")}, nullptr, Qt::CopyAction | Qt::MoveAction);
  EXPECT_TRUE(outcome.drop_accepted);
  EXPECT_EQ(outcome.action, Qt::CopyAction);
}

TEST_F(FolderDropTest, MixedOrForeignDropsAreRefusedAndChangeNothing) {
  struct Row {
    const char* name;
    QList<QUrl> urls;
    // Rows that leave this out offer all three actions, so their refusal comes from the addresses
    // alone.
    Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  };
  const std::vector<Row> rows = {
      {"files of two folders", {Local("a/EMOTION_1_UP.bmp"), Local("b/EMOTION_2_DISABLE.bmp")}},
      {"two folders", {Local("a"), Local("b")}},
      {"a folder and a file beside it", {Local("a/inner"), Local("a/EMOTION_1_UP.bmp")}},
      {"a web address", {QUrl("https://example.org/EMOTION_1_UP.bmp")}},
      {"a local file and a web address",
       {Local("a/EMOTION_1_UP.bmp"), QUrl("https://example.org/EMOTION_2_DISABLE.bmp")}},
      {"a file that does not exist", {Local("a/missing.bmp")}},
      // file://tmp/x/a is /x/a on the host "tmp", not /tmp/x/a here.
      {"a folder on another host", {QUrl("file:/" + Local("a").path())}},
      {"no addresses at all", {}},
      {"a source that only moves", {Local("a")}, Qt::MoveAction},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TBoxCloser closer;
    const TOutcome outcome = Drop(row.urls, nullptr, row.actions);
    // The refusal must already show when the drag enters, not just at the drop.
    EXPECT_FALSE(outcome.enter_accepted);
    EXPECT_FALSE(outcome.drop_accepted);
    EXPECT_EQ(fs::current_path(), start_);
    EXPECT_TRUE(closer.Boxes().empty());
  }
  // One window serves all the rows and a picture would stay in it, so a single check after the
  // loop covers them all.
  EXPECT_EQ(form_->Image1->Picture().Bitmap(), nullptr) << "nothing was pressed";
  // "start" is in the list because a press without a change of folder would write its strip there.
  for (const char* folder : {"a", "b", "start"}) {
    EXPECT_FALSE(fs::exists(directory_.Path() / folder / kGlyphFileName)) << folder;
  }
}

TEST_F(FolderDropTest, AFolderWithoutTheSourcesFailsAsThePressDoesThere) {
  // Declared outside the block so that the records outlive the closer.
  std::vector<testkit::TShownBox> boxes;
  {
    TBoxCloser closer;
    Drop({Local("empty")});
    boxes = closer.Boxes();
  }
  // The folder is entered before the press fails, and that failure does not bring back the
  // previous folder.
  EXPECT_EQ(fs::current_path(), directory_.Path() / "empty");
  ASSERT_EQ(boxes.size(), 1u);
  // The message names the first source under the folder just entered, which shows that the press
  // ran there and stopped at the first missing file.
  EXPECT_EQ(boxes[0].text, QString::fromStdString("ファイル " + Path("empty/EMOTION_1_UP.bmp") +
                                                  " は開けません。 No such file or directory "));
}

}  // namespace
}  // namespace glyphstrip
