// `glyphstrip-cli compose --watch`: composes, then again after every change
// to a source, until an interrupt, a termination or a hang-up ends it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/composition.h"
#include "cli/messages.h"

namespace glyphstrip::cli {

// Changes that come within this time of the first are composed once.
inline constexpr int kWatchSettleMs = 100;

// Prints "composed OUT" on standard output for each composition that was
// saved, and its failure and warnings on standard error; a failure does not
// end the watch. SIGINT, SIGTERM and SIGHUP (those not ignored) end it with
// status 0, between compositions or once the one under way is saved; a
// composition that does not finish within kEndingMessageWait (a save
// blocked on a FIFO nobody reads) is ended with the program by the signal,
// its temporary file removed. Needs StartEndingSignals. Raises what keeps
// the watch from starting (a source's folder that cannot be watched) and
// EWriteError when standard output fails. `sources` gives the set before
// each composition (a set looked up in its folder may take another file by
// then); `watched` are the files whose change is composed, relative to the
// current folder.
int RunWatch(const std::function<TSourceSet()>& sources, const std::vector<std::string>& watched,
             const TStripTarget& target, const TMessages& messages);

}  // namespace glyphstrip::cli
