// How signals meet the window: SIGTERM closes it as its close box does.
#pragma once

namespace glyphstrip {

// Call once the application object exists. SIGTERM then closes every window
// as its close box would, once the handler running at the time (a save
// included) has returned, so the program ends as closing it does, with exit
// code 0. SIGINT and SIGHUP still end the program at once, removing a
// save's temporary file first. SIGPIPE is ignored: writing to a FIFO whose
// reader has gone away is a failed write, shown as any other.
void HandleWindowSignals();

}  // namespace glyphstrip
