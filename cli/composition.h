// One composition as every command runs it: the sources composed and the
// strip saved exactly as the window's button does, with what went wrong and
// what looks wrong said in lines ready for standard error.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/formats.h"
#include "cli/messages.h"
#include "composer/image/source.h"

namespace glyphstrip::cli {

// Source names, one cell each, in cell order, relative to `folder` (the
// current directory when empty). Lines name the sources as given here.
struct TSourceSet {
  std::string folder;
  std::vector<std::string> names;
  // The second cell is made from the first file, whose name names[1]
  // repeats (--derive-disabled).
  bool derived_disabled = false;
  // The set's density: 1, or N for @Nx art.
  int density = 1;
  // For a set of density N, the first source of the same set at density 1,
  // relative to the folder; the strip is warned about when its cell is not
  // N times that one's size. Empty when there is none.
  std::string one_x_first;

  // Each name's path: in the folder, or as given when there is none.
  std::vector<std::string> Paths() const;
  // The paths of the files the composition reads, each once.
  std::vector<std::string> FilePaths() const;
};

struct TStripTarget {
  std::string file;  // relative to the sources' folder; unused for standard output
  bool standard_output = false;
  TImageFormat format = TImageFormat::kBmp;
};

struct TCompositionOutcome {
  bool saved = false;
  // Each line begins with the folder (when there is one), then names the
  // source or the output a message does not name itself.
  std::vector<std::string> lines;
};

// `first_opened`, when given, sees the first source once it is open and
// before anything is decoded (tree waits there for the memory a set takes).
TCompositionOutcome ComposeAndSave(const TSourceSet& sources, const TStripTarget& target,
                                   const TMessages& messages,
                                   const std::function<void(const TSource&)>& first_opened = {});

}  // namespace glyphstrip::cli
