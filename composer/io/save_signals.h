// A save's temporary file does not outlive a signal that ends the program
// while it is being written.
#pragma once

#include <csignal>

namespace glyphstrip {

// For each of SIGINT, SIGTERM and SIGHUP whose action is still the default
// (ending the program), installs a handler that removes the temporary file
// of every save in progress and then ends the program by that same signal,
// so that its parent sees the status it would have seen without the handler
// (a shell: 128 + the signal's number). Signals the program ignores or
// handles itself are left alone. Calling it again changes nothing.
void RemoveTemporaryFilesOnSignals();

// Holds SIGINT, SIGTERM and SIGHUP back on this thread for its scope, so that
// creating a temporary file and arming its guard happen as one step: a
// signal that comes meanwhile is handled once the scope ends, with the file
// armed.
class TEndingSignalsHeld {
 public:
  TEndingSignalsHeld();
  ~TEndingSignalsHeld();
  TEndingSignalsHeld(const TEndingSignalsHeld&) = delete;
  TEndingSignalsHeld& operator=(const TEndingSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// A temporary file the handler removes while it is armed. `path` must stay
// valid and unchanged until Disarm or the end of the object; at most a few
// files are armed at once, and any beyond them are not removed.
class TTemporaryFileGuard {
 public:
  TTemporaryFileGuard() = default;
  ~TTemporaryFileGuard() { Disarm(); }
  TTemporaryFileGuard(const TTemporaryFileGuard&) = delete;
  TTemporaryFileGuard& operator=(const TTemporaryFileGuard&) = delete;

  void Arm(const char* path);
  void Disarm();

 private:
  int slot_ = -1;
};

}  // namespace glyphstrip
