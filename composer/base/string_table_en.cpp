#include "composer/base/string_table_en.h"

#include <cctype>
#include <vector>

namespace glyphstrip {
namespace {

// Whether `message` is `format` with its arguments filled in, collecting
// them. A "%s" takes the longest text that lets the rest match: the system's
// texts after a path never hold the table's Japanese, so a path that does is
// still taken whole.
bool Match(std::string_view format, std::string_view message, std::vector<std::string>& args) {
  if (format.empty()) return message.empty();
  if (format.starts_with("%s")) {
    for (std::size_t length = message.size() + 1; length-- > 0;) {
      args.emplace_back(message.substr(0, length));
      if (Match(format.substr(2), message.substr(length), args)) return true;
      args.pop_back();
    }
    return false;
  }
  if (format.starts_with("%d")) {
    std::size_t length = message.starts_with('-') ? 1 : 0;
    const std::size_t sign = length;
    while (length < message.size() && std::isdigit(static_cast<unsigned char>(message[length]))) {
      ++length;
    }
    if (length == sign) return false;
    args.emplace_back(message.substr(0, length));
    if (Match(format.substr(2), message.substr(length), args)) return true;
    args.pop_back();
    return false;
  }
  return !message.empty() && message.front() == format.front() &&
         Match(format.substr(1), message.substr(1), args);
}

}  // namespace

std::string EnglishMessage(std::string_view message) {
  for (const TEnglishText& text : kEnglishTexts) {
    std::vector<std::string> args;
    if (Match(text.japanese, message, args)) return FormatMessage(text.english, args);
  }
  return std::string(message);
}

}  // namespace glyphstrip
