// The folders `tree` composes: every folder under the roots, the roots
// included, that holds a glyph set. Symbolic links to folders are not
// followed, and no folder is visited twice. Folders are read by several
// threads at once (the thread budget's); what the walk keeps is a name a
// folder and what it found, so its memory grows with the number of folders
// (with the depth of a chain), never faster.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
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

// Looks at a set while its folder is open (`folder_fd`), on the thread that
// read the folder; several run at once.
using TSetExamination =
    std::function<void(int folder_fd, const TGlyphFolder& folder, TGlyphSet& set)>;

// In order: each root, then its subfolders depth first, by name byte by byte.
// A folder is listed when it holds a set or cannot be read.
std::vector<TGlyphFolder> FindGlyphFolders(const std::vector<std::string>& roots,
                                           const TSetNaming& naming, bool derive_disabled,
                                           const TSetExamination& examine = {});

// The names of the entries of `folder` that are not folders and may be
// sources (links to files, and links that lead nowhere, included): where a
// set is looked for. Raises EFOpenError when the folder cannot be read.
std::vector<std::string> FileNamesIn(const std::string& folder);

}  // namespace glyphstrip::cli
