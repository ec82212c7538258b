// The application object: its title, the default error display, and the
// wrapper every handler runs in.
#include <gtest/gtest.h>

#include <QTest>

#include <cerrno>
#include <new>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "tests/ui/window/ui_test_support.h"
#include "ui/vcl/application.h"

namespace glyphstrip {
namespace {

using testkit::TBoxCloser;

TEST(TitleTest, ExecutableNameCutAtFirstDotWithTheRestLowerCased) {
  struct Row {
    const char* path;
    const char* title;
  };
  // "/a.b/GlyphStrip.tar.gz" loses its directory, is cut to "GlyphStrip" and keeps only its first
  // letter's case. A leading dot leaves nothing before the cut, so the title is empty. The last
  // rows hold the lower-casing to whole characters beyond ASCII: Ä stays as it is in first place
  // and becomes ä after it.
  const std::vector<Row> rows = {
      {"/usr/bin/glyphstrip", "glyphstrip"},
      {"/opt/x/SAMPLE.EXE", "Sample"},
      {"/a.b/GlyphStrip.tar.gz", "Glyphstrip"},  // the cut is in the file name only
      {"relative", "relative"},
      {"/x/.hidden", ""},
      {"/x/", ""},
      {"/x/ÄBC", "Äbc"},
      {"/x/aÄB", "aäb"},
      {"/x/ＳＡＭＰＬＥ", "Ｓａｍｐｌｅ"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(TitleFromExecutablePath(row.path), row.title) << row.path;
  }
}

// Ties the test to the name of its binary: building it under another name changes the title.
TEST(TitleTest, ApplicationTitleComesFromThisExecutable) {
  EXPECT_EQ(Application->Title(), "application_test");
}

// Throws messages[0] wrapped in messages[1], that in messages[2], and so on.
[[noreturn]] void ThrowChain(const std::vector<std::string>& messages, std::size_t outer) {
  // The recursion goes down to message 0, which is thrown plain, and each level wraps it on the
  // way back. Three messages are thrown with outer = 2, and the exception that arrives carries
  // messages[2]. The list must not be empty.
  if (outer == 0) throw Exception(messages[0]);
  try {
    ThrowChain(messages, outer - 1);
  } catch (...) {
    // std::throw_with_nested stores the exception being handled, so it has to be called inside the
    // catch block.
    std::throw_with_nested(Exception(messages[outer]));
  }
}

TEST(InnermostMessageTest, TakesTheDeepestNonEmptyMessage) {
  struct Row {
    std::vector<std::string> messages;
    const char* expected;
  };
  // Messages are listed from the innermost out. An empty one is passed over for the next one
  // outwards, so "", "middle", "outer" gives "middle".
  const std::vector<Row> rows = {
      {{"alone"}, "alone"},
      {{"inner", "outer"}, "inner"},
      {{"", "outer"}, "outer"},
      {{"deepest", "middle", "outer"}, "deepest"},
      {{"", "middle", "outer"}, "middle"},
  };
  for (const Row& row : rows) {
    try {
      ThrowChain(row.messages, row.messages.size() - 1);
    } catch (const std::exception& e) {
      EXPECT_EQ(InnermostMessage(e), row.expected) << row.messages.back();
    }
  }
}

TEST(DefaultDisplayTest, OneCriticalBoxWithOkTitledByTheApplication) {
  QWidget owner;
  owner.show();
  owner.activateWindow();
  // The box takes the active window as its parent, and activation arrives through the event loop,
  // so the test waits for it before raising the error.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
  TBoxCloser closer;
  Application->HandleException(EReadError("ストリームからの読み取りエラー"));
  ASSERT_EQ(closer.Boxes().size(), 1u);
  const testkit::TShownBox& box = closer.Boxes()[0];
  EXPECT_EQ(box.title, QString::fromStdString(Application->Title()));
  EXPECT_EQ(box.text, QString("ストリームからの読み取りエラー."));
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.button_count, 1);
  EXPECT_TRUE(box.has_ok);
  EXPECT_EQ(box.parent, &owner) << "owned by the active window";
}

TEST(DefaultDisplayTest, TheTextIsInTheFormsJapaneseFamily) {
  TBoxCloser closer;
  Application->HandleException(
      EFCreateError("ファイル \"/x/emotion_glyph.bmp\" を作成できません。"));
  ASSERT_EQ(closer.Boxes().size(), 1u);
  EXPECT_EQ(closer.Boxes()[0].font_family, QString("IPAPGothic"));
}

TEST(DefaultDisplayTest, TextGetsAFullStopAfterCharactersAboveU002E) {
  struct Row {
    const char* message;
    const char* shown;
  };
  // Only the last character decides, and the limit is tried from both sides: "." is U+002E and
  // stays alone, "/" is U+002F and gets a full stop. The Japanese "。" lies far above the limit, so
  // it gets one as well.
  const std::vector<Row> rows = {
      {"abc", "abc."},
      {"ends in a blank ", "ends in a blank "},
      {"line\n", "line\n"},
      {"(x)", "(x)"},
      {"a,", "a,"},
      {"a-", "a-"},
      {"a!", "a!"},
      {"a.", "a."},
      {"a/", "a/."},
      {"9", "9."},
      {"エラー。", "エラー。."},
      {"<b>not markup</b>", "<b>not markup</b>."},
  };
  TBoxCloser closer;
  // One closer collects the boxes of all rows in order, so box i belongs to row i once the sizes
  // agree.
  for (const Row& row : rows) Application->HandleException(EInvalidGraphic(row.message));
  ASSERT_EQ(closer.Boxes().size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(closer.Boxes()[i].text, QString::fromUtf8(rows[i].shown)) << rows[i].message;
  }
}

TEST(DefaultDisplayTest, AnEmptyMessageStillShowsABox) {
  TBoxCloser closer;
  Application->HandleException(EReadError(""));
  ASSERT_EQ(closer.Boxes().size(), 1u);
  // With no last character to judge, no full stop is added either.
  EXPECT_EQ(closer.Boxes()[0].text, QString());
}

TEST(DefaultDisplayTest, MemoryRefusedAnywhereShowsTheSystemsMessageForIt) {
  TBoxCloser closer;
  CallEvent([](TObject*) { throw std::bad_alloc(); }, nullptr);
  ASSERT_EQ(closer.Boxes().size(), 1u);
  // The expected text goes through DisplayText as well, so the full stop rule applies to the
  // system's message too.
  EXPECT_EQ(closer.Boxes()[0].text, QString::fromStdString(DisplayText(OSErrorMessage(ENOMEM))));
}

TEST(DefaultDisplayTest, EAbortIsSilent) {
  TBoxCloser closer;
  Application->HandleException(EAbort("never shown"));
  CallEvent([](TObject*) { throw EAbort("never shown"); }, nullptr);
  // Lets the event loop run for a moment, so that a box opened late would still be recorded.
  QTest::qWait(20);
  EXPECT_TRUE(closer.Boxes().empty());
}

TEST(CallEventTest, AnExceptionLeavingAHandlerIsShownAndGoesNoFurther) {
  TBoxCloser closer;
  QObject sender;
  TObject* seen = nullptr;
  bool after_throw = false;
  CallEvent(
      [&](TObject* s) {
        seen = s;
        throw EFOpenError("ファイル x は開けません。 No such file or directory ");
        after_throw = true;
      },
      &sender);
  // Reaching this line already shows that CallEvent returned normally instead of passing the
  // exception on.
  EXPECT_EQ(seen, &sender);
  EXPECT_FALSE(after_throw);
  ASSERT_EQ(closer.Boxes().size(), 1u);
  EXPECT_EQ(closer.Boxes()[0].text,
            QString("ファイル x は開けません。 No such file or directory "));
  CallEvent({}, &sender);  // no handler bound: nothing happens
  EXPECT_EQ(closer.Boxes().size(), 1u);
}

}  // namespace
}  // namespace glyphstrip
