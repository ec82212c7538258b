// How a signal that ends the program is met: one thread waits for every such
// signal; it either passes the signal on as a message to a part of the
// program that ends itself (the watch loop, the window), or runs the armed
// ending actions (ending_actions.h) and ends the program by that signal, so
// that its parent sees the status it would have seen anyway (a shell:
// 128 + the signal's number).
#pragma once

#include <chrono>
#include <initializer_list>
#include <vector>

namespace glyphstrip {

// Call first in main, before any other thread starts, so that every thread
// inherits the signals blocked. The ending signals are all those whose
// default action ends the program, but SIGKILL and SIGSTOP, which cannot be
// caught, and the faults a crash raises (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGTRAP, SIGABRT, SIGSYS), which end the program where it stands. Of
// these, a signal ignored or handled when it is called stays so (nohup).
// SIGPIPE and SIGXFSZ are ignored from then on: a reader gone away, or a
// file size limit reached, is a failed write (EPIPE, EFBIG), reported as
// any other. Calling it again in the same process changes nothing. A child
// made by fork has no waiting thread: it starts with the signals unblocked
// (so does a program it runs) and may call it for a thread of its own.
// Raises EOSError when the thread cannot be started.
void StartEndingSignals();

// A message that is not taken within this time ends the program by its
// signal, as if there were no receiver: so that a receiver blocked in a
// write, say, never keeps the program from ending.
inline constexpr std::chrono::milliseconds kEndingMessageWait{500};

// While one lives, the ending signals among `signal_numbers` are messages
// to its owner: each makes Fd() readable; the owner then calls Take and ends
// the program on its own. Only the newest of several receivers of a signal
// gets it.
class TEndingSignalMessages {
 public:
  explicit TEndingSignalMessages(std::initializer_list<int> signal_numbers);
  ~TEndingSignalMessages();
  TEndingSignalMessages(const TEndingSignalMessages&) = delete;
  TEndingSignalMessages& operator=(const TEndingSignalMessages&) = delete;

  // Readable (poll, a socket notifier) once a signal has come.
  int Fd() const { return read_fd_; }
  // The signal that came, or 0 when none is waiting. Taking it tells the
  // waiting thread that the program ends on its own.
  int Take();

 private:
  friend class TEndingSignalThread;

  std::vector<int> signal_numbers_;
  int read_fd_ = -1;
  int write_fd_ = -1;
};

}  // namespace glyphstrip
