// How signals meet the window: SIGTERM closes it as its close box does.
#pragma once

namespace glyphstrip {

// Call once the application object exists, StartEndingSignals having run
// at the start of main. SIGTERM is then a message to the event loop, which
// closes every window as its close box would (a message box from inside a
// handler included), so the program ends as closing it does, with exit
// code 0. An event loop that does not take it in time (a press whose save
// is blocked on a FIFO nobody reads) is ended by the signal instead, as
// SIGINT, SIGHUP and the other ending signals end it at once; a save's
// temporary file is removed first either way.
void HandleWindowSignals();

}  // namespace glyphstrip
