#include "composer/io/ending_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <system_error>
#include <thread>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/io/ending_actions.h"

namespace glyphstrip {
namespace {

[[noreturn]] void SystemFailed(int error_code) {
  throw EOSError(OSErrorMessage(error_code), error_code);
}

// Every signal whose default action ends the program and that a program
// may catch, but the faults: those come from the instruction that raised
// them, and must end the program there.
std::vector<int> EndingSignalCandidates() {
  std::vector<int> candidates = {SIGHUP,    SIGINT,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM, SIGTERM,
                                 SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};
  for (int real_time = SIGRTMIN; real_time <= SIGRTMAX; ++real_time) {
    candidates.push_back(real_time);
  }
  return candidates;
}

// Whether the program left `signal_number` to its default action.
bool LeftToDefault(int signal_number) {
  struct sigaction current {};
  if (::sigaction(signal_number, nullptr, &current) != 0) return false;
  return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
}

// The signals the waiting thread of this process takes.
sigset_t taken_here;

// A child made by fork has no waiting thread: it starts with the signals
// unblocked, as a program it runs must, until it calls StartEndingSignals.
void UnblockInChild() {
  ::pthread_sigmask(SIG_UNBLOCK, &taken_here, nullptr);
}

}  // namespace

// The waiting thread and what it shares with the receivers of messages.
class TEndingSignalThread {
 public:
  static TEndingSignalThread& Get() {
    // Never destroyed: the thread outlives main's return.
    static TEndingSignalThread& thread = *new TEndingSignalThread;
    return thread;
  }

  void Start() {
    const std::lock_guard lock(start_mutex_);
    if (started_in_ == ::getpid()) return;
    sigset_t taken;
    sigemptyset(&taken);
    for (const int signal_number : EndingSignalCandidates()) {
      if (LeftToDefault(signal_number)) sigaddset(&taken, signal_number);
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    sigset_t previous;
    if (const int error = ::pthread_sigmask(SIG_BLOCK, &taken, &previous); error != 0) {
      SystemFailed(error);
    }
    try {
      // Started with the signals blocked, as sigwaitinfo needs.
      std::thread([this, taken] { Wait(taken); }).detach();
    } catch (const std::system_error& e) {
      ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
      SystemFailed(e.code().value());
    }
    taken_here = taken;
    if (started_in_ == 0) ::pthread_atfork(nullptr, nullptr, UnblockInChild);
    started_in_ = ::getpid();
  }

  void Add(TEndingSignalMessages* receiver) {
    const std::lock_guard lock(mutex_);
    receivers_.push_back(receiver);
  }

  void Remove(TEndingSignalMessages* receiver) {
    const std::lock_guard lock(mutex_);
    std::erase(receivers_, receiver);
  }

  int Take(int read_fd) {
    const std::lock_guard lock(mutex_);
    int signal_number = 0;
    unsigned char bytes[64];
    for (;;) {
      const ssize_t n = ::read(read_fd, bytes, sizeof bytes);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      signal_number = bytes[n - 1];
    }
    if (signal_number != 0) {
      taken_ = true;
      message_taken_.notify_all();
    }
    return signal_number;
  }

 private:
  TEndingSignalThread() = default;

  [[noreturn]] void Wait(const sigset_t& taken) {
    for (;;) {
      const int signal_number = ::sigwaitinfo(&taken, nullptr);
      if (signal_number <= 0) continue;  // EINTR
      if (!Offer(signal_number)) EndBy(signal_number);
    }
  }

  // Passes the signal to its newest receiver; true when taken in time.
  bool Offer(int signal_number) {
    std::unique_lock lock(mutex_);
    const auto receiver =
        std::find_if(receivers_.rbegin(), receivers_.rend(), [&](TEndingSignalMessages* r) {
          return std::ranges::find(r->signal_numbers_, signal_number) != r->signal_numbers_.end();
        });
    if (receiver == receivers_.rend()) return false;
    taken_ = false;
    const auto byte = static_cast<unsigned char>(signal_number);
    if (::write((*receiver)->write_fd_, &byte, 1) != 1) return false;
    return message_taken_.wait_for(lock, kEndingMessageWait, [this] { return taken_; });
  }

  [[noreturn]] static void EndBy(int signal_number) {
    RunEndingActions();
    // Raised again with its default action and unblocked on this thread,
    // it ends the program as it would have without us.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    ::sigaction(signal_number, &default_action, nullptr);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    ::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
    ::raise(signal_number);
    ::_exit(128 + signal_number);
  }

  std::mutex start_mutex_;
  pid_t started_in_ = 0;
  // Guards the receivers and whether the last message was taken.
  std::mutex mutex_;
  std::condition_variable message_taken_;
  std::vector<TEndingSignalMessages*> receivers_;
  bool taken_ = false;
};

void StartEndingSignals() {
  TEndingSignalThread::Get().Start();
}

TEndingSignalMessages::TEndingSignalMessages(std::initializer_list<int> signal_numbers)
    : signal_numbers_(signal_numbers) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) SystemFailed(errno);
  read_fd_ = fds[0];
  write_fd_ = fds[1];
  TEndingSignalThread::Get().Add(this);
}

TEndingSignalMessages::~TEndingSignalMessages() {
  TEndingSignalThread::Get().Remove(this);
  ::close(read_fd_);
  ::close(write_fd_);
}

int TEndingSignalMessages::Take() {
  return TEndingSignalThread::Get().Take(read_fd_);
}

}  // namespace glyphstrip
