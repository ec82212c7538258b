// One composition as every command runs it: the sources composed and the
// strip saved exactly as the window's button does, with what went wrong and
// what looks wrong said in lines ready for standard error.
#pragma once

#include <string>
#include <vector>

#include "cli/formats.h"
#include "cli/messages.h"

namespace glyphstrip::cli {

// Source names, one cell each, in cell order, relative to `folder` (the
// current directory when empty). Lines name the sources as given here.
struct TSourceSet {
  std::string folder;
  std::vector<std::string> names;

  // Each name's path: in the folder, or as given when there is none.
  std::vector<std::string> Paths() const;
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

TCompositionOutcome ComposeAndSave(const TSourceSet& sources, const TStripTarget& target,
                                   const TMessages& messages);

}  // namespace glyphstrip::cli
