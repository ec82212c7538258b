#include "cli/quoting.h"

#include <algorithm>
#include <cstdio>

namespace glyphstrip::cli {
namespace {

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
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
  return std::any_of(name.begin(), name.end(), IsControl);
}

std::string QuotedName(std::string_view name) {
  if (!HoldsControlCharacters(name)) return std::string(name);
  // Runs of plain characters in '…' (a quote as '\''), runs of control
  // characters in $'…', one after the other.
  std::string quoted;
  for (std::size_t i = 0; i < name.size();) {
    const bool control = IsControl(name[i]);
    quoted += control ? "$'" : "'";
    for (; i < name.size() && IsControl(name[i]) == control; ++i) {
      if (control) {
        quoted += Escape(name[i]);
      } else if (name[i] == '\'') {
        quoted += "'\\''";
      } else {
        quoted += name[i];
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
