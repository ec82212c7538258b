#include "cli/language.h"

#include <cstdlib>
#include <string_view>

namespace glyphstrip::cli {

TLanguage LanguageOfLocale(const char* lc_all, const char* lc_messages, const char* lang) {
  // An empty variable counts as unset, as it does for setlocale(3).
  for (const char* value : {lc_all, lc_messages, lang}) {
    if (value == nullptr || *value == '\0') continue;
    return std::string_view(value).starts_with("ja") ? TLanguage::kJapanese : TLanguage::kEnglish;
  }
  return TLanguage::kEnglish;
}

TLanguage LanguageFromEnvironment() {
  return LanguageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace glyphstrip::cli
