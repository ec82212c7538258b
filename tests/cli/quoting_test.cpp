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
      // The C1 controls (U+0080 to U+009F, two bytes in UTF-8; U+009B is a
      // terminal's one-character CSI, U+0085 a line break to some), byte by
      // byte; the characters around them are no controls.
      {"set\xC2\x9B"
       "31mred",
       "'set'$'\\302\\233''31mred'"},
      {"line\xC2\x85next", "'line'$'\\302\\205''next'"},
      {"\xC2\x80", "$'\\302\\200'"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"nbsp\xC2\xA0", "nbsp\xC2\xA0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.quoted);
    EXPECT_EQ(QuotedName(row.name), row.quoted);
    EXPECT_EQ(HoldsControlCharacters(row.name), row.name != row.quoted);
  }
  EXPECT_EQ(WithNameQuoted("cannot open file /a/x\ny/b: gone; /a/x\ny", "/a/x\ny"),
            "cannot open file '/a/x'$'\\n''y'/b: gone; '/a/x'$'\\n''y'");
  EXPECT_EQ(WithNameQuoted("cannot open /a/b", "/a/b"), "cannot open /a/b");
  EXPECT_EQ(WithNameQuoted("cannot open file /a/x\xC2\x9By: gone", "/a/x\xC2\x9By"),
            "cannot open file '/a/x'$'\\302\\233''y': gone");
}

}  // namespace
}  // namespace glyphstrip::cli
