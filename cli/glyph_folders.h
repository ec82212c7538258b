// The folders `tree` composes: every folder under the roots, the roots
// included, that holds a glyph set. Symbolic links to folders are not
// followed, and no folder is visited twice. The walk holds the path it is
// at, the names of the folders still to visit beside it and what it found:
// its memory grows with the tree's depth, never faster.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <vector>

#include "cli/glyph_sets.h"
#include "cli/set_names.h"

namespace glyphstrip::cli {

struct TGlyphFolder {
  std::string path;  // the root as given, then the names below it
  // The path below its root ("" for the root itself), where --out puts its
  // strips.
  std::string below_root;
  // Set when the folder could not be read: it may hold a set, so it counts
  // as failed.
  std::exception_ptr failure;
  std::vector<TGlyphSet> sets;  // in the order FindGlyphSets gives
};

// In order: each root, then its subfolders depth first, by name byte by byte.
// A folder is listed when it holds a set or cannot be read.
std::vector<TGlyphFolder> FindGlyphFolders(const std::vector<std::string>& roots,
                                           const TSetNaming& naming, bool derive_disabled);

// The names of the entries of `folder` that are not folders (links to
// files, and links that lead nowhere, included): where a set is looked for.
// Raises EFOpenError when the folder cannot be read.
std::vector<std::string> FileNamesIn(const std::string& folder);

}  // namespace glyphstrip::cli
