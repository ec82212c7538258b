// One operation's work (a copy, a save) split between the calling thread and
// worker threads that end before it returns.
#pragma once

#include <functional>
#include <stop_token>

namespace glyphstrip {

// The cores this process may run on, at least 1.
int CoresAvailable();

// How many parts a copy or a save splits into: 2 where this process may run
// on more than one core, else 1 (read once).
int SplitParts();

// Runs part(0, stop) on the calling thread and part(1 … parts − 1, stop) each
// on a std::jthread, and returns when every part has ended. A part that
// throws requests stop, which the others check between their pieces of work;
// then the failure of the lowest part that threw is rethrown. A part may
// wait for another; a wait that takes the stop token ends when a part fails.
// std::system_error when a thread cannot be made; the parts already started
// are then stopped and joined first.
void SplitWork(int parts, const std::function<void(int part, const std::stop_token& stop)>& part);

}  // namespace glyphstrip
