// Which language glyphstrip-cli speaks: the system's Japanese texts in a
// Japanese locale, English otherwise.
#pragma once

namespace glyphstrip::cli {

enum class TLanguage { kEnglish, kJapanese };

// Japanese when the first of LC_ALL, LC_MESSAGES and LANG that is set and not
// empty starts with "ja"; a null pointer stands for an unset variable.
TLanguage LanguageOfLocale(const char* lc_all, const char* lc_messages, const char* lang);

// The same, from this process's environment.
TLanguage LanguageFromEnvironment();

}  // namespace glyphstrip::cli
