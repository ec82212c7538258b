// The glyph sets of one folder, told from its files' names alone.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "cli/set_names.h"

namespace glyphstrip::cli {

struct TGlyphSet {
  std::string stem;
  int density = 1;
  // Each state's file in the folder, in cell order, from the first of
  // kStateExtensions that is there. A state without a file is named by its
  // first extension's name, which the failure to open it then names; the
  // disabled cell made from the up image is named by the up image's.
  std::array<std::string, kStateCount> sources;
  std::array<bool, kStateCount> found{};
  bool derived_disabled = false;
  // Its strip is newer than each of its sources: for whoever looks (tree).
  bool up_to_date = false;

  bool Complete() const;
  // The names of the files read, each once, in cell order.
  std::vector<std::string> Files() const;
};

// The sets named by `names`, a folder's entries that are not folders: one
// for each stem and density that has an up image, unless that file is
// itself a later state or the strip of another set found (so that an up
// pattern of "{name}" does not take "save_disabled.png" or
// "save_glyph.bmp" for sets of their own). With `derive_disabled`, a set
// without a disabled image has that cell made from its up image. In order of
// stem, byte by byte, then density.
std::vector<TGlyphSet> FindGlyphSets(const std::vector<std::string>& names,
                                     const TSetNaming& naming, bool derive_disabled);

// The set of `stem` at `density` as the names hold it, found or not.
TGlyphSet GlyphSetOf(const std::vector<std::string>& names, const TSetNaming& naming,
                     std::string_view stem, int density, bool derive_disabled);

}  // namespace glyphstrip::cli
