// How the files of a glyph set are named. A set is four state images named
// by four patterns, each holding "{name}" once where the set's name (its
// stem) goes, and the strip named by a pattern of its own; "@Nx" (N = 2 … 4)
// before the extension makes a file one of the density-N set of that stem.
// The seed's set, EMOTION_1_UP.bmp … and emotion_glyph.bmp, is the set
// EMOTION under the default patterns.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/formats.h"
#include "composer/compose/state_files.h"

namespace glyphstrip::cli {

inline constexpr int kStateCount = 4;
inline constexpr int kMaxDensity = 4;
inline constexpr std::string_view kDefaultStates =
    "{name}_1_UP,{name}_2_DISABLE,{name}_3_CLICK,{name}_4_DOWN";
inline constexpr std::string_view kDefaultStrip = "{lower_name}_glyph";

// A file name taken apart: "save_1_UP@2x.png" is base "save_1_UP", density
// 2, extension ".png".
struct TFileName {
  std::string_view base;
  int density = 1;
  std::string_view extension;
};
// The parts of a source's file name; nothing when its extension is not one
// of kStateExtensions (exactly, in lower case).
std::optional<TFileName> SourceFileName(std::string_view name);
// The density a file name says ("@Nx" before its extension, whatever the
// extension), else 1.
int DensityOfName(std::string_view file_name);

// A pattern's text before and after its one placeholder.
struct TPattern {
  std::string before;
  std::string after;
  bool lower = false;  // the placeholder takes the stem lower-cased

  std::string With(std::string_view stem) const;
  // The stem `base` holds in the placeholder's place (never empty), or
  // nothing.
  std::optional<std::string_view> StemOf(std::string_view base) const;
};

class TSetNaming {
 public:
  // The seed's names.
  TSetNaming();
  // Raises TUsageError, naming the option, for patterns it cannot take.
  TSetNaming(std::string_view states, std::string_view strip);

  // What is wrong with a --states value (four patterns, comma-separated,
  // each with "{name}" once, no "/", all different), or nothing.
  static std::optional<std::string> StatesError(std::string_view states);
  // The same for --strip-name (one "{name}" or "{lower_name}", no "/").
  static std::optional<std::string> StripError(std::string_view strip);

  // Base name (no density, no extension) of state `state` (0 … 3) of `stem`.
  std::string StateBase(std::string_view stem, int state) const {
    return states_[static_cast<std::size_t>(state)].With(stem);
  }
  // The stem whose state `state` a base name is, or nothing.
  std::optional<std::string_view> StemOf(std::string_view base, int state) const {
    return states_[static_cast<std::size_t>(state)].StemOf(base);
  }
  // The file name of `stem`'s strip at `density` in `format`.
  std::string StripName(std::string_view stem, int density, TImageFormat format) const;
  // Its base name, without density or extension.
  std::string StripBase(std::string_view stem) const { return strip_.With(stem); }

 private:
  std::array<TPattern, kStateCount> states_;
  TPattern strip_;
};

}  // namespace glyphstrip::cli
