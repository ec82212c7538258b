#include "cli/set_names.h"

#include <algorithm>

#include "cli/usage.h"

namespace glyphstrip::cli {
namespace {

constexpr std::string_view kName = "{name}";
constexpr std::string_view kLowerName = "{lower_name}";

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

std::size_t Count(std::string_view text, std::string_view word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string_view::npos;
       at = text.find(word, at + word.size())) {
    ++n;
  }
  return n;
}

std::string Quoted(std::string_view s) {
  return "'" + std::string(s) + "'";
}

// The pattern around its placeholder `word`, found once.
TPattern Around(std::string_view text, std::string_view word, bool lower) {
  const std::size_t at = text.find(word);
  return {std::string(text.substr(0, at)), std::string(text.substr(at + word.size())), lower};
}

// The density "@Nx" at the end of `base` says, when something comes before
// it; else 1.
int DensityAtEnd(std::string_view base) {
  const std::size_t n = base.size();
  if (n > 3 && base[n - 3] == '@' && base[n - 1] == 'x' && base[n - 2] >= '2' &&
      base[n - 2] <= '0' + kMaxDensity) {
    return base[n - 2] - '0';
  }
  return 1;
}

}  // namespace

std::optional<TFileName> SourceFileName(std::string_view name) {
  for (const std::string_view extension : kStateExtensions) {
    if (name.size() > extension.size() && name.ends_with(extension)) {
      TFileName parts{name.substr(0, name.size() - extension.size()), 1, extension};
      parts.density = DensityAtEnd(parts.base);
      if (parts.density > 1) parts.base.remove_suffix(3);
      return parts;
    }
  }
  return std::nullopt;
}

int DensityOfName(std::string_view file_name) {
  file_name = file_name.substr(file_name.rfind('/') + 1);
  const std::size_t dot = file_name.rfind('.');
  return DensityAtEnd(dot == std::string_view::npos || dot == 0 ? file_name
                                                                : file_name.substr(0, dot));
}

std::string TPattern::With(std::string_view stem) const {
  std::string name = before;
  if (lower) {
    for (const char c : stem) name += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  } else {
    name += stem;
  }
  name += after;
  return name;
}

std::optional<std::string_view> TPattern::StemOf(std::string_view base) const {
  if (base.size() <= before.size() + after.size() || !base.starts_with(before) ||
      !base.ends_with(after)) {
    return std::nullopt;
  }
  return base.substr(before.size(), base.size() - before.size() - after.size());
}

TSetNaming::TSetNaming() : TSetNaming(kDefaultStates, kDefaultStrip) {}

TSetNaming::TSetNaming(std::string_view states, std::string_view strip) {
  if (const auto error = StatesError(states)) throw TUsageError("--states: " + *error);
  if (const auto error = StripError(strip)) throw TUsageError("--strip-name: " + *error);
  const std::vector<std::string_view> patterns = Split(states, ',');
  for (std::size_t i = 0; i < states_.size(); ++i) states_[i] = Around(patterns[i], kName, false);
  strip_ = Count(strip, kName) == 1 ? Around(strip, kName, false) : Around(strip, kLowerName, true);
}

std::optional<std::string> TSetNaming::StatesError(std::string_view states) {
  const std::vector<std::string_view> patterns = Split(states, ',');
  if (patterns.size() != kStateCount) {
    return Quoted(states) +
           " is not four state patterns separated by commas (up, disabled, "
           "clicked, down), such as " +
           std::string(kDefaultStates);
  }
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    const std::string_view pattern = patterns[i];
    if (Count(pattern, kName) != 1) {
      return "the state pattern " + Quoted(pattern) + " does not hold {name} exactly once";
    }
    if (pattern.find('/') != std::string_view::npos) {
      return "the state pattern " + Quoted(pattern) + " holds a '/': a pattern names a file";
    }
    if (std::find(patterns.begin(), patterns.begin() + static_cast<std::ptrdiff_t>(i), pattern) !=
        patterns.begin() + static_cast<std::ptrdiff_t>(i)) {
      return "the state pattern " + Quoted(pattern) + " is given twice";
    }
  }
  return std::nullopt;
}

std::optional<std::string> TSetNaming::StripError(std::string_view strip) {
  if (Count(strip, kName) + Count(strip, kLowerName) != 1) {
    return Quoted(strip) + " does not hold {name} or {lower_name} exactly once";
  }
  if (strip.find('/') != std::string_view::npos) {
    return Quoted(strip) + " holds a '/': the strip is named within its folder";
  }
  return std::nullopt;
}

std::string TSetNaming::StripName(std::string_view stem, int density, TImageFormat format) const {
  return StripBase(stem) + DensitySuffix(density) + std::string(Extension(format));
}

}  // namespace glyphstrip::cli
