// A signal that ends the program in the middle of a save: the temporary
// file goes, the previous file stays whole, and the program still ends by
// that signal. Each case runs in a child process, which the signal ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <latch>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/bitmap/tbitmap.h"
#include "composer/io/atomic_file.h"
#include "composer/io/ending_signals.h"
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

// Signals that dump core end a child here without leaving one behind.
void NoCoreFiles() {
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
}

struct TSignalCase {
  std::string name;
  int signal_number;
  bool previous_file;    // the target exists before the save
  bool ignored = false;  // the program ignores the signal before installing
  friend void PrintTo(const TSignalCase& c, std::ostream* os) { *os << c.name; }
};

// Every signal whose default action ends the program, but SIGKILL, SIGSTOP
// and the faults a crash raises, over a previous file.
std::vector<TSignalCase> SignalCases() {
  std::vector<TSignalCase> cases = {{"terminate_on_a_new_file", SIGTERM, false},
                                    // nohup: the save goes on and completes.
                                    {"ignored_hang_up", SIGHUP, false, true}};
  const std::vector<std::pair<int, const char*>> ending = {
      {SIGHUP, "HUP"},   {SIGINT, "INT"},       {SIGQUIT, "QUIT"},  {SIGUSR1, "USR1"},
      {SIGUSR2, "USR2"}, {SIGALRM, "ALRM"},     {SIGTERM, "TERM"},  {SIGSTKFLT, "STKFLT"},
      {SIGXCPU, "XCPU"}, {SIGVTALRM, "VTALRM"}, {SIGPROF, "PROF"},  {SIGIO, "IO"},
      {SIGPWR, "PWR"},   {SIGRTMIN, "RTMIN"},   {SIGRTMAX, "RTMAX"}};
  for (const auto& [signal_number, name] : ending) {
    cases.push_back({std::string(name) + "_over_a_previous_file", signal_number, true});
  }
  return cases;
}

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
    NoCoreFiles();
    std::signal(c.signal_number, c.ignored ? SIG_IGN : SIG_DFL);
    StartEndingSignals();
    TBitmap strip;
    MakeStrip(strip, 9);
    // The signal is sent to the process once the first half megabyte is on
    // its way, and the save then stands still, as one blocked in a write
    // would, until the signal ends the program (within a bound, so that a
    // signal nobody takes fails the test instead of hanging it). An ignored
    // one changes nothing, and the save goes on.
    std::size_t before_signal = std::size_t{1} << 19;
    bool sent = false;
    const testkit::TWriteSeam seam([&](int fd, const void* data, std::size_t size, off_t offset) {
      if (before_signal == 0 && !sent) {
        sent = true;
        ::kill(::getpid(), c.signal_number);
        if (!c.ignored) ::sleep(10);
      }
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

INSTANTIATE_TEST_SUITE_P(Signals, SaveSignalTest, ::testing::ValuesIn(SignalCases()),
                         [](const auto& info) { return info.param.name; });

// A signal sent to the program is taken by its waiting thread, never the
// saving one: the window has Qt's threads beside it, tree its workers. Here
// a thread saves over and over, so the signal lands at every point of a
// save.
TEST(SaveSignalThreadsTest, NoTemporaryFileOutlivesASignalTakenByAnotherThread) {
  const testkit::TScratchDir scratch;
  const std::string target = (scratch / "emotion_glyph.bmp").string();
  int leftovers = 0;
  for (int run = 0; run < 100; ++run) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::signal(SIGINT, SIG_DFL);
      StartEndingSignals();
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

// Runs `body` in a child process and gives its wait status.
int InChild(const std::function<void()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    NoCoreFiles();
    body();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

bool EndedBy(int status, int signal_number) {
  return WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
}

// More saves under way than any fixed table would hold: every temporary
// file goes.
TEST(SaveSignalThreadsTest, EveryOneOfManySavesUnderWayIsCleanedUp) {
  const testkit::TScratchDir scratch;
  constexpr int kSaves = 300;
  const int status = InChild([&] {
    StartEndingSignals();
    std::latch made(kSaves + 1);
    std::vector<std::jthread> savers;
    for (int i = 0; i < kSaves; ++i) {
      savers.emplace_back([&, i] {
        TAtomicFile file((scratch / ("strip" + std::to_string(i) + ".bmp")).string());
        const std::uint8_t bytes[64] = {};
        file.Write(bytes);
        made.arrive_and_wait();
        // Held open until the signal ends the program.
        ::sleep(10);
      });
    }
    made.arrive_and_wait();
    ::kill(::getpid(), SIGINT);
    ::sleep(10);
  });
  EXPECT_TRUE(EndedBy(status, SIGINT)) << status;
  EXPECT_EQ(Entries(scratch.Path()), std::vector<std::string>{});
}

// The files are removed in the folder they were made in, wherever it went
// meanwhile: a name would find nothing there, or another file.
TEST(SaveSignalFolderTest, AFolderRenamedDuringTheSaveIsCleanedToo) {
  const testkit::TScratchDir scratch;
  fs::create_directory(scratch / "set");
  const Bytes previous = {'o', 'l', 'd'};
  testkit::WriteFile((scratch / "set/emotion_glyph.bmp").string(), previous);
  const int status = InChild([&] {
    StartEndingSignals();
    TBitmap strip;
    MakeStrip(strip, 3);
    bool moved = false;
    const testkit::TWriteSeam seam([&](int fd, const void* data, std::size_t size, off_t offset) {
      if (!moved) {
        moved = true;
        fs::rename(scratch / "set", scratch / "moved");
        ::kill(::getpid(), SIGTERM);
        ::sleep(10);
      }
      return SystemWrite(fd, data, size, offset);
    });
    strip.SaveToFile((scratch / "set/emotion_glyph.bmp").string());
  });
  EXPECT_TRUE(EndedBy(status, SIGTERM)) << status;
  EXPECT_EQ(Entries(scratch.Path()), std::vector<std::string>{"moved"});
  EXPECT_EQ(Entries(scratch / "moved"), std::vector<std::string>{"emotion_glyph.bmp"});
  EXPECT_EQ(testkit::ReadFile((scratch / "moved/emotion_glyph.bmp").string()), previous);
}

// A file size limit (ulimit -f) is a write that fails, reported as any
// other, not the end of the program.
TEST(SaveSignalLimitTest, AFileSizeLimitIsAFailedWrite) {
  const testkit::TScratchDir scratch;
  const fs::path target = scratch / "emotion_glyph.bmp";
  const Bytes previous = {'o', 'l', 'd'};
  testkit::WriteFile(target.string(), previous);
  const int status = InChild([&] {
    StartEndingSignals();
    const rlimit limit{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    TBitmap strip;
    MakeStrip(strip, 5);
    try {
      strip.SaveToFile(target.string());
    } catch (const EWriteError& e) {
      ::_exit(e.Message() == SWriteError ? 10 : 11);
    }
  });
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 10);
  EXPECT_EQ(Entries(scratch.Path()), std::vector<std::string>{"emotion_glyph.bmp"});
  EXPECT_EQ(testkit::ReadFile(target.string()), previous);
}

// A child made by fork, and a program it runs, can still be ended: the
// signals are not left blocked where no thread waits for them.
TEST(SaveSignalInstallTest, AProgramRunByAForkedChildCanBeEnded) {
  const int status = InChild([] {
    StartEndingSignals();
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::execlp("sleep", "sleep", "10", nullptr);
      ::_exit(127);
    }
    ::kill(pid, SIGTERM);
    int child = 0;
    ::waitpid(pid, &child, 0);
    ::_exit(EndedBy(child, SIGTERM) ? 0 : 1);
  });
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A handler of the program's own stays in place.
TEST(SaveSignalInstallTest, LeavesTheProgramsOwnHandlerAlone) {
  struct sigaction own {};
  own.sa_handler = [](int) {};
  sigemptyset(&own.sa_mask);
  struct sigaction before {};
  ASSERT_EQ(::sigaction(SIGHUP, &own, &before), 0);
  StartEndingSignals();
  struct sigaction after {};
  ::sigaction(SIGHUP, &before, &after);
  EXPECT_EQ(after.sa_handler, own.sa_handler);
}

}  // namespace
}  // namespace glyphstrip
