// The dependency file's text, as Make and Ninja read names back from it.
#include "cli/depfile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace glyphstrip::cli {
namespace {

TEST(DepfileTest, OneRuleWithEachNameEscapedAsMakeReadsIt) {
  struct Row {
    const char* name;
    std::string target;
    std::vector<std::string> sources;
    std::string text;
  };
  // In the last row the target's one backslash stands before a space, so it is doubled and the
  // space then gets its own: three in all. The two in the second source become four plus one,
  // five. The backslash in the first source has no space after it and passes through single.
  const std::vector<Row> rows = {
      {"plain",
       "out/a_glyph.png",
       {"art/a_1_UP.png", "art/a_2_DISABLE.png"},
       "out/a_glyph.png: art/a_1_UP.png art/a_2_DISABLE.png\n"},
      {"a file read twice is named once",
       "s.bmp",
       {"u.bmp", "u.bmp", "c.bmp", "u.bmp"},
       "s.bmp: u.bmp c.bmp\n"},
      {"spaces, hashes and dollars",
       "my strips/s#1.bmp",
       {"a $x/b.bmp"},
       "my\\ strips/s\\#1.bmp: a\\ $$x/b.bmp\n"},
      {"backslashes before a space are doubled, others kept",
       "a\\ b",
       {"c\\d", "e\\\\ f"},
       "a\\\\\\ b: c\\d e\\\\\\\\\\ f\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(DepfileText(row.target, row.sources), row.text);
  }
  // A name with a line feed or carriage return is refused, while a space, hash, dollar or trailing
  // backslash is accepted.
  EXPECT_TRUE(DepfileCanName("a b#$\\"));
  EXPECT_FALSE(DepfileCanName("a\nb"));
  EXPECT_FALSE(DepfileCanName("a\rb"));
}

}  // namespace
}  // namespace glyphstrip::cli
