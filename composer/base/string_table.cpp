/*
 * Fills the table's formats with arguments and shapes the text around them. The three error
 * builders turn an errno value into words with SysErrorMessage and pass these to FormatMessage as
 * the last argument. DisplayText works apart from them, on a finished message.
 */
#include "composer/base/string_table.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace glyphstrip {

// The table's texts use nothing but "%s" and "%d".
std::string FormatMessage(std::string_view format, const std::vector<std::string>& args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // A placeholder with no argument left is copied as it stands. Inserted text is not scanned
    // again, so a path holding "%s" stays whole.
    if (format[i] == '%' && i + 1 < format.size() &&
        (format[i + 1] == 's' || format[i + 1] == 'd') && next < args.size()) {
      out += args[next++];
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string SysErrorMessage(int error_code) {
  std::string text = std::strerror(error_code);
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.back());
    if (c <= ' ' || c == '.' || c == 0x7F) {
      text.pop_back();
    } else {
      break;
    }
  }
  return text;
}

std::string ExpandFileName(const std::string& name) {
  std::error_code ec;
  std::filesystem::path path = std::filesystem::absolute(name, ec);
  // Without an absolute path the name as given is folded, so a relative one stays relative.
  if (ec) path = name;
  return path.lexically_normal().string();
}

std::string FOpenErrorMessage(const std::string& full_path, int error_code) {
  return FormatMessage(SFOpenErrorEx, {full_path, SysErrorMessage(error_code)});
}

std::string FCreateErrorMessage(const std::string& full_path, int error_code) {
  return FormatMessage(SFCreateErrorEx, {full_path, SysErrorMessage(error_code)});
}

std::string OSErrorMessage(int error_code) {
  return FormatMessage(SOSError, {std::to_string(error_code), SysErrorMessage(error_code)});
}

std::string DisplayText(std::string_view message) {
  std::string text(message);
  if (text.empty()) return text;
  // Step back to the first byte of the last UTF-8 sequence.
  std::size_t i = text.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  // An ending "." (0x2E) or "!" (0x21) gains nothing; "e" (0x65) gains a full stop.
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  // Any multi-byte sequence encodes a code point of U+0080 or above.
  if (lead > 0x2E) text += '.';
  return text;
}

}  // namespace glyphstrip
