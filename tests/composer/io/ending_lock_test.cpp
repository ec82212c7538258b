// The scopes in which a save creates, renames or removes its files: they
// shut out the ending only, so saves on many threads never wait for one
// another, and an ending that waits lets no new scope begin, so a busy
// tree of saves cannot put it off.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "composer/io/ending_actions.h"

namespace glyphstrip {
namespace {

using namespace std::chrono_literals;

TEST(EndingLockTest, ScopesOnTwoThreadsAreHeldAtOnce) {
  std::latch held(1);
  std::promise<void> release;
  std::thread first([&] {
    const TEndingLock lock;
    held.count_down();
    release.get_future().wait();
  });
  held.wait();
  auto second = std::async(std::launch::async, [] { const TEndingLock lock; });
  const bool second_got_it = second.wait_for(5s) == std::future_status::ready;
  release.set_value();
  first.join();
  second.wait();
  EXPECT_TRUE(second_got_it) << "a save's scope waited for another's";
}

// Tells the parent, through a pipe, that the ending ran it.
class TReport final : public TEndingAction {
 public:
  explicit TReport(int fd) : fd_(fd) {}
  void AtEnding() noexcept override {
    [[maybe_unused]] const ssize_t written = ::write(fd_, "ran", 3);
  }

 private:
  int fd_;
};

TEST(EndingLockTest, AnEndingWaitsForAHeldScopeAndNoNewOneBegins) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(pipe_fds[0]);
    TReport report(pipe_fds[1]);
    std::atomic<bool> late_scope_began = false;
    std::latch held(1);
    std::promise<void> release;
    std::thread saver([&] {
      const TEndingLock lock;
      report.Arm(lock);
      held.count_down();
      release.get_future().wait();
    });
    held.wait();
    std::thread ending([] { RunEndingActions(); });
    // The ending is waiting for the saver's scope by now; a scope asked for
    // after it must not begin, before the ending or after.
    std::this_thread::sleep_for(100ms);
    std::thread late([&] {
      const TEndingLock lock;
      late_scope_began = true;
    });
    std::this_thread::sleep_for(100ms);
    if (late_scope_began) ::_exit(3);
    release.set_value();
    saver.join();
    ending.join();
    std::this_thread::sleep_for(100ms);
    ::_exit(late_scope_began ? 4 : 0);
  }
  ::close(pipe_fds[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: a new scope began while the ending waited; 4: after it";
  char ran[4] = {};
  EXPECT_EQ(::read(pipe_fds[0], ran, sizeof ran), 3);
  ::close(pipe_fds[0]);
}

}  // namespace
}  // namespace glyphstrip
