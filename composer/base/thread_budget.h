// One budget of busy threads for the whole program: the threads that
// compose, copy, save and compress at one time are never more than it. It is
// the number of cores the process may run on, unless the program sets
// another (`tree -j N`). A program's main thread is busy from the start.
//
// Work is shared out by asking for a share (TWorkShare): the calling thread,
// busy already, and as many more threads as the budget has free, up to what
// the work can use. Nothing waits for the budget: a share the budget cannot
// give is smaller, down to the calling thread alone.
#pragma once

#include <functional>
#include <stop_token>

namespace glyphstrip {

// The cores this process may run on, at least 1.
int CoresAvailable();

// At most `threads` (at least 1) busy at once from now on. Call it before
// any work is shared out.
void SetThreadBudget(int threads);
int ThreadBudget();

// The parts a piece of work may take: the calling thread and up to
// `wanted` − 1 more, as many as the budget has free; they go back to it when
// this ends.
class TWorkShare {
 public:
  explicit TWorkShare(int wanted);
  ~TWorkShare();
  TWorkShare(const TWorkShare&) = delete;
  TWorkShare& operator=(const TWorkShare&) = delete;

  int Parts() const { return 1 + extra_; }

  // Runs part(0, stop) on the calling thread and part(1 … Parts() − 1, stop)
  // each on a std::jthread, and returns when every part has ended. A part
  // that throws requests stop, which the others check between their pieces
  // of work; then the failure of the lowest part that threw is rethrown. A
  // part may wait for another; a wait that takes the stop token ends when a
  // part fails. std::system_error when a thread cannot be made; the parts
  // already started are then stopped and joined first.
  void Run(const std::function<void(int part, const std::stop_token& stop)>& part) const;

 private:
  int extra_ = 0;
};

// TWorkShare::Run with `parts` parts: for work whose threads the caller has
// a share for already, with one part more that only waits and writes.
void RunParts(int parts, const std::function<void(int part, const std::stop_token& stop)>& part);

// The calling thread, a thread of the program's own, is busy while this
// lives; a pool of them is made no larger than the budget.
class TBusyThread {
 public:
  TBusyThread();
  ~TBusyThread();
  TBusyThread(const TBusyThread&) = delete;
  TBusyThread& operator=(const TBusyThread&) = delete;
};

// The calling thread, busy until now, only waits while this lives: its
// place in the budget is free meanwhile.
class TIdleThread {
 public:
  TIdleThread();
  ~TIdleThread();
  TIdleThread(const TIdleThread&) = delete;
  TIdleThread& operator=(const TIdleThread&) = delete;
};

}  // namespace glyphstrip
