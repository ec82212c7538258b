// One operation's work (a copy, a save) split between the calling thread and
// worker threads that end before it returns.
#pragma once

#include <functional>
#include <stop_token>

namespace glyphstrip {

// How many parts a split runs side by side: 2 where this process may run on
// more than one core, else 1 (read once).
int SplitParts();

// Runs part(0, stop) on the calling thread and part(1 … parts − 1, stop) each
// on a std::jthread, and returns when every part has ended. A part that
// throws requests stop, which the others check between their pieces of work;
// then the failure of the lowest part that threw is rethrown.
// std::system_error when no thread can be made.
void SplitWork(int parts, const std::function<void(int part, const std::stop_token& stop)>& part);

}  // namespace glyphstrip
