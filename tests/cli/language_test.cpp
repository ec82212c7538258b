// Which language the locale variables choose.
#include "cli/language.h"

#include <gtest/gtest.h>

#include <vector>

namespace glyphstrip::cli {
namespace {

// Runs rows of locale values through LanguageOfLocale. The first of lc_all, lc_messages and lang
// that is neither null nor empty decides alone, so a set C in lc_all hides a Japanese lang; the
// deciding value means Japanese only if it starts with lower-case ja.
TEST(LanguageTest, TheFirstSetVariableDecides) {
  struct Row {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    TLanguage want;
  };
  constexpr TLanguage ja = TLanguage::kJapanese;
  constexpr TLanguage en = TLanguage::kEnglish;
  const std::vector<Row> rows = {
      {nullptr, nullptr, nullptr, en},
      {nullptr, nullptr, "ja_JP.UTF-8", ja},
      {nullptr, nullptr, "ja", ja},
      {nullptr, nullptr, "C.UTF-8", en},
      {nullptr, "ja_JP.UTF-8", "en_US.UTF-8", ja},
      {nullptr, "en_US.UTF-8", "ja_JP.UTF-8", en},
      {"ja_JP.eucJP", "en_US.UTF-8", "en_US.UTF-8", ja},
      {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", en},
      // Empty counts as unset.
      {"", "", "ja_JP.UTF-8", ja},
      {"", "C", "ja_JP.UTF-8", en},
      // Only the start counts.
      {nullptr, nullptr, "en_JA", en},
      {nullptr, nullptr, "JA_JP", en},
  };
  for (const Row& row : rows) {
    // Streaming a null char pointer is undefined, so the failure text shows - for a null; an empty
    // value leaves a gap.
    EXPECT_EQ(LanguageOfLocale(row.lc_all, row.lc_messages, row.lang), row.want)
        << (row.lc_all ? row.lc_all : "-") << " " << (row.lc_messages ? row.lc_messages : "-")
        << " " << (row.lang ? row.lang : "-");
  }
}

}  // namespace
}  // namespace glyphstrip::cli
