#include "cli/messages.h"

#include <cerrno>
#include <new>

#include "cli/quoting.h"
#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/base/string_table_en.h"

namespace glyphstrip::cli {

std::string TMessages::Text(const std::exception& failure) const {
  // Memory refused outside the composer is the system's one failure for it.
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) {
    return Text(EOSError(OSErrorMessage(ENOMEM), ENOMEM));
  }
  const auto* system = dynamic_cast<const Exception*>(&failure);
  if (system == nullptr) return failure.what();
  if (language_ == TLanguage::kJapanese) return DisplayText(system->Message());
  return EnglishMessage(system->Message());
}

std::string TMessages::PlainText(const std::exception& failure) const {
  const auto* system = dynamic_cast<const Exception*>(&failure);
  std::string text;
  if (system == nullptr) {
    text = Text(failure);
  } else if (language_ == TLanguage::kJapanese) {
    text = system->Message();
  } else {
    text = EnglishMessage(system->Message());
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

std::string TMessages::Text(const TCliText& text, const std::vector<std::string>& args) const {
  return FormatMessage(language_ == TLanguage::kJapanese ? text.japanese : text.english, args);
}

std::string TMessages::Warning(const TCliText& text, const std::vector<std::string>& args) const {
  return Text(kWarning) + Text(text, args);
}

std::string MessageLine(std::initializer_list<std::string_view> places, std::string_view text) {
  std::string line = "glyphstrip-cli: ";
  for (const std::string_view place : places) {
    if (place.empty()) continue;
    line += QuotedName(place);
    line += ": ";
  }
  line += text;
  return line;
}

bool NamesItsFile(const std::exception& failure) {
  return dynamic_cast<const EFileStreamError*>(&failure) != nullptr;
}

}  // namespace glyphstrip::cli
