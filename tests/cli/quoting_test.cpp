// Names in messages: one that holds a control character is quoted as a
// shell would read it back, so that it cannot make a line of its own.
#include "cli/quoting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glyphstrip::cli {
namespace {

TEST(QuotingTest, ANameWithControlCharactersIsQuotedAsGnuToolsQuoteIt) {
  struct Row {
    std::string name;
    std::string quoted;
  };
  const std::vector<Row> rows = {
      {"icons/EMOTION_1_UP.bmp", "icons/EMOTION_1_UP.bmp"},
      {"it's here", "it's here"},  // nothing to quote: shown as it is
      {"", ""},
      {"set\nglyphstrip-cli: other", "'set'$'\\n''glyphstrip-cli: other'"},
      {"\ttab", "$'\\t''tab'"},
      {"end\r\n", "'end'$'\\r\\n'"},
      {"it's\x01", "'it'\\''s'$'\\001'"},
      {"del\x7f", "'del'$'\\177'"},
      {"\x1b[31mred", "$'\\033''[31mred'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.quoted);
    EXPECT_EQ(QuotedName(row.name), row.quoted);
    EXPECT_EQ(HoldsControlCharacters(row.name), row.name != row.quoted);
  }
  EXPECT_EQ(WithNameQuoted("cannot open file /a/x\ny/b: gone; /a/x\ny", "/a/x\ny"),
            "cannot open file '/a/x'$'\\n''y'/b: gone; '/a/x'$'\\n''y'");
  EXPECT_EQ(WithNameQuoted("cannot open /a/b", "/a/b"), "cannot open /a/b");
}

}  // namespace
}  // namespace glyphstrip::cli
