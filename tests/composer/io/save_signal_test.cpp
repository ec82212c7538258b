// A signal that ends the program in the middle of a save: the temporary
// file goes, the previous file stays whole, and the program still ends by
// that signal. Each case runs in a child process, which the signal ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include "composer/bitmap/tbitmap.h"
#include "composer/io/atomic_file.h"
#include "composer/io/save_signals.h"
#include "testing/bmp_builder.h"
#include "testing/scratch_dir.h"
#include "testing/write_seam.h"

namespace glyphstrip {
namespace {

namespace fs = std::filesystem;
using testkit::Bytes;

// 600 × 500 at 4 bytes: several chunks, so the save is well under way when
// the signal comes, on whichever of its threads is writing.
void MakeStrip(TBitmap& strip, std::uint8_t shade) {
  strip.SetSize(600, 500);
  for (int y = 0; y < strip.Height(); ++y) {
    std::uint8_t* row = strip.ScanLine(y);
    for (int i = 0; i < strip.Width() * 4; ++i) row[i] = static_cast<std::uint8_t>(shade + i + y);
  }
  strip.SetAlphaFormat(afDefined);
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

struct TSignalCase {
  const char* name;
  int signal_number;
  bool previous_file;    // the target exists before the save
  bool ignored = false;  // the program ignores the signal before installing
  friend void PrintTo(const TSignalCase& c, std::ostream* os) { *os << c.name; }
};

class SaveSignalTest : public ::testing::TestWithParam<TSignalCase> {
 protected:
  testkit::TScratchDir scratch_;
  const fs::path target_ = scratch_ / "emotion_glyph.bmp";
};

TEST_P(SaveSignalTest, RemovesTheTemporaryFileAndEndsByTheSignal) {
  const TSignalCase& c = GetParam();
  const Bytes previous = {'o', 'l', 'd'};
  if (c.previous_file) testkit::WriteFile(target_.string(), previous);

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(c.signal_number, c.ignored ? SIG_IGN : SIG_DFL);
    RemoveTemporaryFilesOnSignals();
    TBitmap strip;
    MakeStrip(strip, 9);
    // The signal arrives once the first half megabyte is on its way.
    std::size_t before_signal = std::size_t{1} << 19;
    const testkit::TWriteSeam seam([&](int fd, const void* data, std::size_t size, off_t offset) {
      if (before_signal == 0) ::raise(c.signal_number);
      const std::size_t n = std::min(size, before_signal == 0 ? size : before_signal);
      before_signal -= std::min(before_signal, n);
      return SystemWrite(fd, data, n, offset);
    });
    strip.SaveToFile(target_.string());
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);

  if (c.ignored) {
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(fs::file_size(target_), 54u + 600u * 500u * 4u);
  } else {
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), c.signal_number);
    if (c.previous_file) {
      EXPECT_EQ(testkit::ReadFile(target_.string()), previous);
    }
  }
  const std::vector<std::string> left = c.previous_file || c.ignored
                                            ? std::vector<std::string>{"emotion_glyph.bmp"}
                                            : std::vector<std::string>{};
  EXPECT_EQ(Entries(scratch_.Path()), left);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, SaveSignalTest,
    ::testing::Values(TSignalCase{"interrupt_over_a_previous_file", SIGINT, true},
                      TSignalCase{"terminate_over_a_previous_file", SIGTERM, true},
                      TSignalCase{"hang_up_over_a_previous_file", SIGHUP, true},
                      TSignalCase{"terminate_on_a_new_file", SIGTERM, false},
                      // nohup: the save goes on and completes.
                      TSignalCase{"ignored_hang_up", SIGHUP, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A signal sent to the program goes to a thread that does not hold it back,
// which need not be the saving one: the window has Qt's threads beside it,
// tree its workers. Here only the idle main thread can take it, while the
// other saves over and over, so the signal lands at every point of a save.
TEST(SaveSignalThreadsTest, NoTemporaryFileOutlivesASignalTakenByAnotherThread) {
  const testkit::TScratchDir scratch;
  const std::string target = (scratch / "emotion_glyph.bmp").string();
  int leftovers = 0;
  for (int run = 0; run < 100; ++run) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::signal(SIGINT, SIG_DFL);
      RemoveTemporaryFilesOnSignals();
      std::thread saver([&target] {
        sigset_t interrupt;
        sigemptyset(&interrupt);
        sigaddset(&interrupt, SIGINT);
        ::pthread_sigmask(SIG_BLOCK, &interrupt, nullptr);
        const std::uint8_t bytes[64] = {};
        for (int i = 0;; ++i) {
          TAtomicFile file(target);
          file.Write(bytes);
          if (i % 2 == 0) file.Commit();
        }
      });
      for (;;) ::pause();
    }
    ::usleep(static_cast<useconds_t>(2000 + 300 * (run % 10)));
    ::kill(pid, SIGINT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    for (const std::string& name : Entries(scratch.Path())) {
      if (name != "emotion_glyph.bmp") {
        ++leftovers;
        fs::remove(scratch / name);
      }
    }
  }
  EXPECT_EQ(leftovers, 0) << "runs that left a temporary file, of 100";
}

// A handler of the program's own stays in place.
TEST(SaveSignalInstallTest, LeavesTheProgramsOwnHandlerAlone) {
  struct sigaction own {};
  own.sa_handler = [](int) {};
  sigemptyset(&own.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGHUP, &own, &before), 0);
  RemoveTemporaryFilesOnSignals();
  struct sigaction after {};
  ::sigaction(SIGHUP, &before, &after);
  EXPECT_EQ(after.sa_handler, own.sa_handler);
}

}  // namespace
}  // namespace glyphstrip
