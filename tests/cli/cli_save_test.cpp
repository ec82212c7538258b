// glyphstrip-cli's save, end to end: the target kinds of the atomic save,
// a reader that goes away, and signals that arrive while the strip is being
// written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "composer/base/string_table.h"
#include "composer/base/string_table_en.h"
#include "testing/bmp_builder.h"
#include "testing/exec_args.h"
#include "testing/scratch_dir.h"
#include "tests/cli/cli_runner.h"

extern char** environ;

namespace glyphstrip::testkit {
namespace {

namespace fs = std::filesystem;

Bytes Source() {
  return Bmp24(70, 40, [](int x, int y) { return static_cast<std::uint32_t>(x * 0x10203 + y); });
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Starts glyphstrip-cli in `cwd` with the given standard output and error,
// with the default action for every signal the program deals with, whatever
// the test runner left.
pid_t SpawnCli(const fs::path& cwd, const std::vector<std::string>& args, int out, int err) {
  std::vector<std::string> strings = {GLYPHSTRIP_CLI_PATH};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv = ExecPointers(strings);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  std::vector<std::string> environment = CliEnvironment(kEnglish);
  std::vector<char*> envp = ExecPointers(environment);
  const int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  EXPECT_EQ(error, 0) << std::strerror(error);
  return pid;
}

int Wait(pid_t pid, int options = 0) {
  int status = 0;
  while (::waitpid(pid, &status, options) < 0 && errno == EINTR) {
  }
  return status;
}

std::string Slurp(const fs::path& path) {
  const Bytes b = ReadFile(path.string());
  return std::string(b.begin(), b.end());
}

// The save from the command line keeps to the same target rules as the
// composer's own tests show in detail: one row for each.
struct TTargetRow {
  const char* name;
  std::function<void(const fs::path& dir)> prepare;
  const char* output;  // the -o argument
  int exit_code;
  std::function<void(const fs::path& dir, const std::string& err)> check;
  friend void PrintTo(const TTargetRow& r, std::ostream* os) { *os << r.name; }
};

class CliSaveTargetTest : public ::testing::TestWithParam<TTargetRow> {};

TEST_P(CliSaveTargetTest, SavesAsAPlainCreateWould) {
  const TTargetRow& row = GetParam();
  TScratchDir dir;
  WriteFile((dir / "EMOTION_1_UP.bmp").string(), Source());
  row.prepare(dir.Path());
  ::alarm(30);  // a save that waits for ever ends the test
  const TCliResult result = RunCli(dir.Path(), {"compose", "-o", row.output, "EMOTION_1_UP.bmp"});
  ::alarm(0);
  EXPECT_EQ(result.exit_code, row.exit_code) << result.err;
  row.check(dir.Path(), result.err);
}

const std::string kLongest = std::string(251, 'g') + ".bmp";

INSTANTIATE_TEST_SUITE_P(
    Targets, CliSaveTargetTest,
    ::testing::Values(
        TTargetRow{"existing_private_file_stays_private",
                   [](const fs::path& d) {
                     WriteFile((d / "out.bmp").string(), {1});
                     fs::permissions(d / "out.bmp", fs::perms::owner_read | fs::perms::owner_write);
                   },
                   "out.bmp", 0,
                   [](const fs::path& d, const std::string&) {
                     EXPECT_EQ(fs::status(d / "out.bmp").permissions(),
                               fs::perms::owner_read | fs::perms::owner_write);
                     EXPECT_EQ(fs::file_size(d / "out.bmp"), 54u + 70u * 40u * 4u);
                   }},
        TTargetRow{"dangling_link_is_written_through",
                   [](const fs::path& d) { fs::create_symlink("real.bmp", d / "out.bmp"); },
                   "out.bmp", 0,
                   [](const fs::path& d, const std::string&) {
                     EXPECT_TRUE(fs::is_symlink(d / "out.bmp"));
                     EXPECT_EQ(fs::file_size(d / "real.bmp"), 54u + 70u * 40u * 4u);
                   }},
        TTargetRow{
            "name_of_255_bytes", [](const fs::path&) {}, kLongest.c_str(), 0,
            [](const fs::path& d, const std::string&) {
              EXPECT_EQ(Entries(d), (std::vector<std::string>{"EMOTION_1_UP.bmp", kLongest}));
            }},
        TTargetRow{"fifo_without_reader_fails_at_once",
                   [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "out.bmp").c_str(), 0644), 0); },
                   "out.bmp", 1,
                   [](const fs::path& d, const std::string& err) {
                     EXPECT_EQ(err, "glyphstrip-cli: " +
                                        EnglishMessage(
                                            FCreateErrorMessage((d / "out.bmp").string(), ENXIO)) +
                                        "\n");
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// A reader that goes away: the write fails and says so; SIGPIPE does not end
// the program silently.
TEST(CliBrokenPipeTest, InfoToAClosedPipeIsAWriteError) {
  TScratchDir dir;
  WriteFile((dir / "a.bmp").string(), Source());
  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  ::close(pipe_fds[0]);
  const fs::path err = dir / "err";
  const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const pid_t pid = SpawnCli(dir.Path(), {"info", "a.bmp"}, pipe_fds[1], err_fd);
  ::close(pipe_fds[1]);
  ::close(err_fd);
  const int status = Wait(pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(Slurp(err), "glyphstrip-cli: " + EnglishMessage(SWriteError) + "\n");
}

TEST(CliBrokenPipeTest, ComposeToAPipeWhoseReaderLeavesIsAWriteError) {
  TScratchDir dir;
  // 300 × 200 cells: the strip is far more than a pipe holds.
  WriteFile((dir / "a.bmp").string(), Bmp24(300, 200, [](int x, int) { return x; }));
  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  const fs::path err = dir / "err";
  const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  const pid_t pid =
      SpawnCli(dir.Path(), {"compose", "-o", "/dev/stdout", "a.bmp"}, pipe_fds[1], err_fd);
  ::close(pipe_fds[1]);
  ::close(err_fd);
  char first[2];
  EXPECT_EQ(::read(pipe_fds[0], first, sizeof first), 2);
  EXPECT_EQ(std::string(first, 2), "BM");
  ::close(pipe_fds[0]);
  const int status = Wait(pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(Slurp(err), "glyphstrip-cli: /dev/stdout: " + EnglishMessage(SWriteError) + "\n");
}

// A signal while the strip is being written: the program is stopped as
// soon as its temporary file appears, signalled, and let go. A save that
// finished before it could be stopped is tried again.
class CliSaveSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(CliSaveSignalTest, RemovesTheTemporaryFileAndEndsByTheSignal) {
  const int signal_number = GetParam();
  TScratchDir dir;
  // An RLE source of a few bytes that makes a 128 MiB strip to write.
  BmpLayout rle;
  rle.width = 8192;
  rle.height = 4096;
  rle.bits_per_pixel = 8;
  rle.compression = 1;
  rle.palette = {0x123456};
  rle.colors_used = 1;
  rle.pixels = {0x00, 0x01};
  WriteFile((dir / "a.bmp").string(), BuildBmp(rle));
  const Bytes previous = {'o', 'l', 'd'};
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

  bool signalled = false;
  for (int attempt = 0; attempt < 5 && !signalled; ++attempt) {
    WriteFile((dir / "out.bmp").string(), previous);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir.Path().c_str(), IN_CREATE), 0);
    const pid_t pid = SpawnCli(dir.Path(), {"compose", "-o", "out.bmp", "a.bmp"}, null_fd, null_fd);
    std::string temp;
    alignas(inotify_event) char events[4096];
    while (temp.empty()) {
      // Bounded: a save that makes no hidden temporary file fails the test
      // rather than hanging it.
      pollfd ready{watch, POLLIN, 0};
      if (::poll(&ready, 1, 30000) != 1) {
        ::kill(pid, SIGKILL);
        Wait(pid);
        FAIL() << "no hidden temporary file appeared beside out.bmp";
      }
      const ssize_t n = ::read(watch, events, sizeof events);
      ASSERT_GT(n, 0);
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(events + at);
        const std::string name = e->len > 0 ? e->name : "";
        if (name.size() > 4 && name.front() == '.' && name.ends_with(".tmp")) temp = name;
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    ::close(watch);
    ::kill(pid, SIGSTOP);
    const int stopped = Wait(pid, WUNTRACED);
    if (WIFSTOPPED(stopped) && fs::exists(dir / temp)) {
      ::kill(pid, signal_number);
      signalled = true;
    }
    ::kill(pid, SIGCONT);
    const int status = WIFSTOPPED(stopped) ? Wait(pid) : stopped;
    if (signalled) {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), signal_number);
      EXPECT_EQ(ReadFile((dir / "out.bmp").string()), previous);
    }
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"a.bmp", "out.bmp"}));
  }
  ::close(null_fd);
  EXPECT_TRUE(signalled) << "every save ended before it could be signalled";
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSaveSignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace glyphstrip::testkit
