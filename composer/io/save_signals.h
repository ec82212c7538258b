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
// creating a temporary file and arming its guard, or removing or renaming it
// and disarming the guard, happen as one step: a signal that comes meanwhile
// is handled once the scope ends, on this thread or on another, whose
// handler waits for every open scope to close. Nothing in a scope may wait
// for another thread, nor allocate.
class TEndingSignalsHeld {
 public:
  TEndingSignalsHeld();
  ~TEndingSignalsHeld();
  TEndingSignalsHeld(const TEndingSignalsHeld&) = delete;
  TEndingSignalsHeld& operator=(const TEndingSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// How many temporary files may be armed at once.
inline constexpr int kMostArmedTemporaryFiles = 256;

// A temporary file the handler removes while it is armed. `path` must stay
// valid and unchanged until Disarm or the end of the object; arm and disarm
// inside a TEndingSignalsHeld scope. Files beyond kMostArmedTemporaryFiles
// armed at once are not removed.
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
