// The English texts of the system's messages, their arguments carried over
// from the Japanese message whatever those hold.
#include "composer/base/string_table_en.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "composer/base/string_table.h"

namespace glyphstrip {
namespace {

// Checks that EnglishMessage turns a finished Japanese message into the English one. The rows
// build the Japanese side with the message functions and constants of string_table.h, so a change
// of wording there shows up here too. EnglishMessage gets only the finished text and has to find
// the arguments in it; a text that does not fit comes back unchanged. A last test compares the
// format markers of each pair in kEnglishTexts.
struct EnglishRow {
  std::string name;
  std::string japanese;
  std::string english;
};

// GoogleTest finds this through the argument's namespace and prints the row's name; otherwise it
// would dump the bytes of the struct.
void PrintTo(const EnglishRow& row, std::ostream* os) {
  *os << row.name;
}

class EnglishMessageTest : public ::testing::TestWithParam<EnglishRow> {};

TEST_P(EnglishMessageTest, CarriesTheArgumentsOver) {
  EXPECT_EQ(EnglishMessage(GetParam().japanese), GetParam().english);
}

// The part after the colon is the C library's own text for the error number, so these rows rest on
// its English wording and on ENOMEM being 12. The last row has x where a number belongs, so it
// does not count as a system error message.
INSTANTIATE_TEST_SUITE_P(
    Messages, EnglishMessageTest,
    ::testing::Values(
        EnglishRow{"open_error", FOpenErrorMessage("/w/EMOTION_1_UP.bmp", ENOENT),
                   "cannot open file /w/EMOTION_1_UP.bmp: No such file or directory"},
        // A path holding the table's own words and the format's markers.
        EnglishRow{"open_error_path_like_the_text",
                   FOpenErrorMessage("/w/a は開けません。 b/100%s %d.bmp", EISDIR),
                   "cannot open file /w/a は開けません。 b/100%s %d.bmp: Is a directory"},
        EnglishRow{"create_error", FCreateErrorMessage("/w/\"q\".bmp", EACCES),
                   "cannot create file /w/\"q\".bmp: Permission denied"},
        EnglishRow{"os_error", OSErrorMessage(ENOMEM), "system error 12: Cannot allocate memory"},
        EnglishRow{"read_error", std::string(SReadError), "read error: the file ends early"},
        EnglishRow{"write_error", std::string(SWriteError),
                   "write error: not everything could be written"},
        EnglishRow{"invalid_bitmap", std::string(SInvalidBitmap), "not a valid bitmap image"},
        EnglishRow{"no_canvas", std::string(SNoCanvasHandle), "cannot draw on the canvas"},
        // Not the table's: passed on as it is.
        EnglishRow{"other", "pthread_create: Resource temporarily unavailable",
                   "pthread_create: Resource temporarily unavailable"},
        EnglishRow{"table_text_with_more", std::string(SReadError) + "!",
                   std::string(SReadError) + "!"},
        EnglishRow{"os_error_without_a_number", "システムエラー。コード：x.\r\ny",
                   "システムエラー。コード：x.\r\ny"}),
    [](const auto& info) { return info.param.name; });

// Lists the %s and %d markers in the order they stand. The bound is written i + 1 < size() because
// size() - 1 would wrap around for an empty text.
std::vector<std::string> Markers(std::string_view text) {
  std::vector<std::string> markers;
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '%' && (text[i + 1] == 's' || text[i + 1] == 'd')) {
      markers.emplace_back(text.substr(i, 2));
      ++i;
    }
  }
  return markers;
}

TEST(EnglishTextsTest, TakeTheSameArgumentsInTheSameOrder) {
  for (const TEnglishText& text : kEnglishTexts) {
    EXPECT_EQ(Markers(text.english), Markers(text.japanese)) << text.english;
  }
}

}  // namespace
}  // namespace glyphstrip
