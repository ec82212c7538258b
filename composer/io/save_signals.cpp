#include "composer/io/save_signals.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

#include <pthread.h>
#include <unistd.h>

namespace glyphstrip {
namespace {

constexpr std::array<int, 3> kEndingSignals = {SIGINT, SIGTERM, SIGHUP};

// The window saves one file at a time; glyphstrip-cli tree one a worker.
std::array<std::atomic<const char*>, kMostArmedTemporaryFiles> armed{};
static_assert(std::atomic<const char*>::is_always_lock_free);

// Threads inside a TEndingSignalsHeld scope, and whether a handler is
// ending the program. A signal held back on one thread is delivered to
// another, so the handler waits for every scope to close before it reads
// the slots: no file is then half made or half given up, and no path it
// reads is freed under it. A scope that would open once it has begun waits
// for the end instead.
std::atomic<int> holders{0};
std::atomic<bool> ending{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void RemoveAndEnd(int signal_number) {
  const int saved_errno = errno;
  ending.store(true);
  // The scopes are on other threads, which go on running: this thread's
  // own are closed, since the signal is held back inside them.
  while (holders.load() != 0) {
  }
  for (const auto& slot : armed) {
    if (const char* path = slot.load()) ::unlink(path);
  }
  // The signal is blocked while its handler runs: raised again with the
  // default action, it ends the program as soon as the handler returns.
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  ::raise(signal_number);
  errno = saved_errno;
}

}  // namespace

void RemoveTemporaryFilesOnSignals() {
  for (const int signal_number : kEndingSignals) {
    struct sigaction current {};
    if (::sigaction(signal_number, nullptr, &current) != 0) continue;
    if (current.sa_handler != SIG_DFL || (current.sa_flags & SA_SIGINFO) != 0) continue;
    struct sigaction action {};
    action.sa_handler = RemoveAndEnd;
    sigemptyset(&action.sa_mask);
    // Every ending signal waits while one of them removes the files.
    for (const int other : kEndingSignals) sigaddset(&action.sa_mask, other);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal_number, &action, nullptr);
  }
}

TEndingSignalsHeld::TEndingSignalsHeld() {
  sigset_t held;
  sigemptyset(&held);
  for (const int signal_number : kEndingSignals) sigaddset(&held, signal_number);
  ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
  for (;;) {
    holders.fetch_add(1);
    if (!ending.load()) return;
    holders.fetch_sub(1);
    // Another thread is ending the program: this one waits for it, with
    // the signals still held.
    for (;;) ::pause();
  }
}

TEndingSignalsHeld::~TEndingSignalsHeld() {
  holders.fetch_sub(1);
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void TTemporaryFileGuard::Arm(const char* path) {
  Disarm();
  for (std::size_t i = 0; i < armed.size(); ++i) {
    const char* expected = nullptr;
    if (armed[i].compare_exchange_strong(expected, path)) {
      slot_ = static_cast<int>(i);
      return;
    }
  }
}

void TTemporaryFileGuard::Disarm() {
  if (slot_ < 0) return;
  armed[static_cast<std::size_t>(slot_)].store(nullptr);
  slot_ = -1;
}

}  // namespace glyphstrip
