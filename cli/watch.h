// `glyphstrip-cli compose --watch`: composes, then again after every change
// to a source, until an interrupt, a termination or a hang-up ends it.
#pragma once

#include "cli/composition.h"
#include "cli/messages.h"

namespace glyphstrip::cli {

// Changes that come within this time of the first are composed once.
inline constexpr int kWatchSettleMs = 100;

// Prints "composed OUT" on standard output for each composition that was
// saved, and its failure and warnings on standard error; a failure does not
// end the watch. The stop signals are held back while a composition runs,
// so that the save finishes (and leaves no temporary file) before the watch
// ends, with status 0. Raises what keeps the watch from starting (a
// source's folder that cannot be watched) and EWriteError when standard
// output fails.
int RunWatch(const TSourceSet& sources, const TStripTarget& target, const TMessages& messages);

}  // namespace glyphstrip::cli
