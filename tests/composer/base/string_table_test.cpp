// The formatted messages, byte for byte, and the path they name.
#include "composer/base/string_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string>

namespace glyphstrip {
namespace {

// Compares each formatted message with its full Japanese text, down to the trailing space and the
// line break inside, and checks how ExpandFileName makes a path absolute. The message rows are
// built when the suite is instantiated, so the test body only compares two finished strings.
struct MessageRow {
  std::string name;
  std::string got;
  std::string want;
};

void PrintTo(const MessageRow& row, std::ostream* os) {
  *os << row.name;
}

class MessageTest : public ::testing::TestWithParam<MessageRow> {};

TEST_P(MessageTest, IsExactlyTheTableText) {
  EXPECT_EQ(GetParam().got, GetParam().want);
}

// In the last row the path itself holds %s, which must come out untouched: an argument is not read
// as a format.
INSTANTIATE_TEST_SUITE_P(
    Messages, MessageTest,
    ::testing::Values(
        MessageRow{"open_error", FOpenErrorMessage("/w/EMOTION_1_UP.bmp", ENOENT),
                   "ファイル /w/EMOTION_1_UP.bmp は開けません。 No such file or directory "},
        MessageRow{"create_error", FCreateErrorMessage("/w/emotion_glyph.bmp", EACCES),
                   "ファイル \"/w/emotion_glyph.bmp\" を作成できません。Permission denied"},
        MessageRow{"os_error", OSErrorMessage(ENOMEM),
                   "システムエラー。コード：12.\r\nCannot allocate memory"},
        MessageRow{"path_with_percent", FOpenErrorMessage("/w/100%s.bmp", EISDIR),
                   "ファイル /w/100%s.bmp は開けません。 Is a directory "}),
    [](const auto& info) { return info.param.name; });

TEST(ExpandFileNameTest, ResolvesAgainstTheCurrentDirectoryAndFoldsDots) {
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(ExpandFileName("EMOTION_1_UP.bmp"), cwd + "/EMOTION_1_UP.bmp");
  // The test does not create sub, so the .. is folded in the text of the path without needing the
  // folder to exist.
  EXPECT_EQ(ExpandFileName("./sub/../EMOTION_1_UP.bmp"), cwd + "/EMOTION_1_UP.bmp");
  EXPECT_EQ(ExpandFileName("/a/./b/../c.bmp"), "/a/c.bmp");
}

}  // namespace
}  // namespace glyphstrip
