// The folders `tree` composes: every folder under the roots, the roots
// included, that holds a first state image. Symbolic links to folders are
// not followed, and no folder is visited twice.
#pragma once

#include <exception>
#include <string>
#include <vector>

namespace glyphstrip::cli {

struct TGlyphFolder {
  std::string path;  // the root as given, then the names below it
  // Set when the folder could not be read: it may hold a set, so it counts
  // as failed.
  std::exception_ptr failure;
};

// In order: each root, then its subfolders depth first, by name byte by byte.
// A folder is listed when it holds an entry, not itself a folder, named one
// of `markers`.
std::vector<TGlyphFolder> FindGlyphFolders(const std::vector<std::string>& roots,
                                           const std::vector<std::string>& markers);

}  // namespace glyphstrip::cli
