#include "cli/quoting.h"

#include <cstdio>

namespace glyphstrip::cli {
namespace {

// The bytes of the control character at `i`, or 0: C0 and DEL are one
// byte, the C1 controls (U+0080 to U+009F, among them the terminals' CSI)
// two in UTF-8.
std::size_t ControlAt(std::string_view name, std::size_t i) {
  const auto byte = static_cast<unsigned char>(name[i]);
  if (byte < 0x20 || byte == 0x7F) return 1;
  if (byte == 0xC2 && i + 1 < name.size()) {
    const auto next = static_cast<unsigned char>(name[i + 1]);
    if (next >= 0x80 && next <= 0x9F) return 2;
  }
  return 0;
}

// The escape of a control character inside $'…'.
std::string Escape(char c) {
  switch (c) {
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\v':
      return "\\v";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    default:
      break;
  }
  char octal[5];
  std::snprintf(octal, sizeof octal, "\\%03o",
                static_cast<unsigned>(static_cast<unsigned char>(c)));
  return octal;
}

}  // namespace

bool HoldsControlCharacters(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (ControlAt(name, i) != 0) return true;
  }
  return false;
}

std::string QuotedName(std::string_view name) {
  if (!HoldsControlCharacters(name)) return std::string(name);
  // Runs of plain characters in '…' (a quote as '\''), runs of control
  // characters in $'…', one after the other.
  std::string quoted;
  for (std::size_t i = 0; i < name.size();) {
    const bool control = ControlAt(name, i) != 0;
    quoted += control ? "$'" : "'";
    while (i < name.size()) {
      const std::size_t length = ControlAt(name, i);
      if ((length != 0) != control) break;
      if (control) {
        for (std::size_t k = 0; k < length; ++k) quoted += Escape(name[i + k]);
        i += length;
      } else {
        quoted += name[i] == '\'' ? std::string("'\\''") : std::string(1, name[i]);
        ++i;
      }
    }
    quoted += '\'';
  }
  return quoted;
}

std::string WithNameQuoted(std::string text, std::string_view name) {
  if (name.empty() || !HoldsControlCharacters(name)) return text;
  const std::string quoted = QuotedName(name);
  for (std::size_t at = text.find(name); at != std::string::npos;
       at = text.find(name, at + quoted.size())) {
    text.replace(at, name.size(), quoted);
  }
  return text;
}

}  // namespace glyphstrip::cli
