/*
 * Builds the text of one dependency rule, escaping the target and the sources alike, and writes it
 * out whole; line breaks are not checked for here, so a caller asks DepfileCanName about each name
 * first.
 */
#include "cli/depfile.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "composer/io/atomic_file.h"

namespace glyphstrip::cli {
namespace {

// A name as Make reads it back: a space or '#' escaped by a backslash (the
// backslashes before it doubled), '$' doubled.
std::string Escaped(std::string_view name) {
  std::string out;
  std::size_t backslashes = 0;
  for (const char c : name) {
    if (c == ' ' || c == '#') {
      out.append(backslashes + 1, '\\');
    } else if (c == '$') {
      out += '$';
    }
    backslashes = c == '\\' ? backslashes + 1 : 0;
    out += c;
  }
  return out;
}

}  // namespace

bool DepfileCanName(std::string_view name) {
  return name.find_first_of("\n\r") == std::string_view::npos;
}

std::string DepfileText(std::string_view target, const std::vector<std::string>& sources) {
  std::string text = Escaped(target) + ":";
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // Only the names before i are searched, so the first of equal names stays: a, b, a gives a, b.
    if (std::find(sources.begin(), sources.begin() + static_cast<std::ptrdiff_t>(i), sources[i]) !=
        sources.begin() + static_cast<std::ptrdiff_t>(i)) {
      continue;
    }
    text += ' ';
    text += Escaped(sources[i]);
  }
  text += '\n';
  return text;
}

void WriteDepfile(const std::string& file, std::string_view target,
                  const std::vector<std::string>& sources) {
  const std::string text = DepfileText(target, sources);
  TAtomicFile out(file);
  out.Write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  out.Commit();
}

}  // namespace glyphstrip::cli
