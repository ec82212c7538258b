// Work split in two halves that run at the same time on two cores.
#pragma once

#include <functional>

namespace glyphstrip {

// Whether this process may run on more than one core (read once).
bool SecondCoreAvailable();

// Runs `here` on the calling thread and `there` on a second thread started
// on another core, waits for both, then rethrows what either threw (this
// thread's first). std::system_error when no thread can be made.
void RunSideBySide(const std::function<void()>& here, const std::function<void()>& there);

}  // namespace glyphstrip
