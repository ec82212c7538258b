// The JSON string writer of glyphstrip-cli info: whatever bytes a file name
// or a message holds, the result is one valid JSON string.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/json.h"

namespace glyphstrip::cli {
namespace {

struct EscapeRow {
  const char* name;
  std::string input;
  std::string expected;  // without the surrounding quotes
};

TEST(JsonStringTest, EscapesWhatJsonRequiresAndKeepsValidUtf8) {
  const std::vector<EscapeRow> rows = {
      {"plain", "EMOTION_1_UP.bmp", "EMOTION_1_UP.bmp"},
      {"empty", "", ""},
      {"quote and backslash", "a\"b\\c", "a\\\"b\\\\c"},
      {"control characters", "\x01\n\r\t\x1f", "\\u0001\\u000a\\u000d\\u0009\\u001f"},
      {"embedded NUL", std::string("a\0b", 3), "a\\u0000b"},
      {"DEL and slash need nothing", "\x7f/", "\x7f/"},
      {"two-, three- and four-byte UTF-8", "\xC3\xA9\xE3\x83\x93\xF0\x9F\x98\x80",
       "\xC3\xA9\xE3\x83\x93\xF0\x9F\x98\x80"},
      {"highest code points", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
      {"lone continuation byte", "a\x80z", "a\\ufffdz"},
      {"overlong slash", "\xC0\xAF", "\\ufffd\\ufffd"},
      {"overlong three-byte", "\xE0\x80\xAF", "\\ufffd\\ufffd\\ufffd"},
      {"surrogate", "\xED\xA0\x80", "\\ufffd\\ufffd\\ufffd"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\\ufffd\\ufffd\\ufffd\\ufffd"},
      {"invalid lead byte", "\xF5\xFF", "\\ufffd\\ufffd"},
      {"sequence cut by the end", "ok\xE3\x83", "ok\\ufffd\\ufffd"},
      {"sequence cut by a quote", "\xE3\"", "\\ufffd\\\""},
      {"Latin-1 name", "caf\xE9.bmp", "caf\\ufffd.bmp"},
  };
  for (const EscapeRow& row : rows) {
    EXPECT_EQ(JsonString(row.input), "\"" + row.expected + "\"") << row.name;
  }
}

TEST(JsonObjectTest, MembersInOrderSeparatedByCommas) {
  // An object without members is just the braces.
  EXPECT_EQ(TJsonObject().Text(), "{}");
  // Keys are escaped as values are, so the quote in the first one comes out as \". The number is
  // the lowest a signed 32-bit integer holds, and like the booleans it is written without quotes.
  EXPECT_EQ(TJsonObject()
                .String("k\"ey", "v")
                .Number("n", -2147483648LL)
                .Bool("t", true)
                .Bool("f", false)
                .Text(),
            "{\"k\\\"ey\":\"v\",\"n\":-2147483648,\"t\":true,\"f\":false}");
}

}  // namespace
}  // namespace glyphstrip::cli
