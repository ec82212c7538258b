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
#include <tuple>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "composer/base/string_table.h"
#include "composer/base/string_table_en.h"
#include "testing/bmp_builder.h"
#include "testing/exec_args.h"
#include "testing/scratch_dir.h"
#include "testing/unprivileged.h"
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

// Every signal whose default action ends the program, but SIGKILL, SIGSTOP
// and the faults.
const std::vector<int>& EndingSignals() {
  static const std::vector<int> signals = [] {
    std::vector<int> s = {SIGHUP,    SIGINT,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM, SIGTERM,
                          SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};
    for (int real_time = SIGRTMIN; real_time <= SIGRTMAX; ++real_time) s.push_back(real_time);
    return s;
  }();
  return signals;
}

// Starts glyphstrip-cli in `cwd` with the given standard output and error,
// with the default action for every signal the program deals with, whatever
// the test runner left; after the words of `launcher` when there are any.
pid_t SpawnCli(const fs::path& cwd, const std::vector<std::string>& args, int out, int err,
               const std::vector<std::string>& launcher = {}) {
  std::vector<std::string> strings = launcher;
  strings.push_back(GLYPHSTRIP_CLI_PATH);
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
  for (const int s : EndingSignals()) sigaddset(&defaults, s);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  pid_t pid = -1;
  std::vector<std::string> environment = CliEnvironment(kEnglish);
  std::vector<char*> envp = ExecPointers(environment);
  const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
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

// Reads what inotify reports on `watch` until `reached` accepts an event
// (by its name and mask) or 30 s pass: whether one was accepted.
bool WaitForEvent(int watch,
                  const std::function<bool(const std::string&, std::uint32_t)>& reached) {
  alignas(inotify_event) char events[4096];
  for (;;) {
    pollfd ready{watch, POLLIN, 0};
    if (::poll(&ready, 1, 30000) != 1) return false;
    const ssize_t n = ::read(watch, events, sizeof events);
    if (n <= 0) return false;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(events + at);
      if (reached(e->len > 0 ? e->name : "", e->mask)) return true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
}

bool HiddenTemporary(const std::string& name) {
  return name.size() > 4 && name.front() == '.' && name.ends_with(".tmp");
}

// A glyphstrip-cli run stopped (SIGSTOP) at the first event in `folder`
// that `reached` accepts, given `while_stopped` (which signals it, moves a
// folder, …; false when the point had passed after all), and let go.
struct TStoppedRun {
  fs::path dir;
  std::vector<std::string> args;
  fs::path folder;  // watched
  std::function<bool(const std::string& name, std::uint32_t mask)> reached = [](auto& n, auto) {
    return HiddenTemporary(n);
  };
  std::vector<std::string> launcher = {};

  // The wait status, and whether `while_stopped` acted; nothing when no
  // event came.
  std::optional<std::pair<int, bool>> Run(const std::function<bool(pid_t)>& while_stopped) const {
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    EXPECT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MODIFY), 0);
    const pid_t pid = SpawnCli(dir, args, null_fd, null_fd, launcher);
    ::close(null_fd);
    const bool came = WaitForEvent(watch, reached);
    ::close(watch);
    if (!came) {
      ::kill(pid, SIGKILL);
      Wait(pid);
      return std::nullopt;
    }
    ::kill(pid, SIGSTOP);
    const int stopped = Wait(pid, WUNTRACED);
    const bool acted = WIFSTOPPED(stopped) && while_stopped(pid);
    ::kill(pid, SIGCONT);
    return std::pair(WIFSTOPPED(stopped) ? Wait(pid) : stopped, acted);
  }
};

// An RLE source of a few bytes that makes a strip of `width` × `height`
// pixels (4 bytes each) to write.
Bytes LargeRleSource(int width, int height) {
  BmpLayout rle;
  rle.width = width;
  rle.height = height;
  rle.bits_per_pixel = 8;
  rle.compression = 1;
  rle.palette = {0x123456};
  rle.colors_used = 1;
  rle.pixels = {0x00, 0x01};
  return BuildBmp(rle);
}

// Signals that dump core leave none in the folders the tests look into.
void NoCoreFiles() {
  rlimit core{};
  ::getrlimit(RLIMIT_CORE, &core);
  core.rlim_cur = 0;
  ::setrlimit(RLIMIT_CORE, &core);
}

// A signal while the strip is being written: the program is stopped as
// soon as its temporary file appears, signalled, and let go. A save that
// finished before it could be stopped is tried again.
class CliSaveSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(CliSaveSignalTest, RemovesTheTemporaryFileAndEndsByTheSignal) {
  const int signal_number = GetParam();
  NoCoreFiles();
  TScratchDir dir;
  // A 128 MiB strip.
  WriteFile((dir / "a.bmp").string(), LargeRleSource(8192, 4096));
  const Bytes previous = {'o', 'l', 'd'};
  const TStoppedRun run{dir.Path(), {"compose", "-o", "out.bmp", "a.bmp"}, dir.Path()};
  bool signalled = false;
  for (int attempt = 0; attempt < 5 && !signalled; ++attempt) {
    WriteFile((dir / "out.bmp").string(), previous);
    const auto outcome = run.Run([&](pid_t pid) {
      for (const std::string& name : Entries(dir.Path())) {
        if (HiddenTemporary(name)) return ::kill(pid, signal_number) == 0;
      }
      return false;
    });
    ASSERT_TRUE(outcome) << "no hidden temporary file appeared beside out.bmp";
    const auto [status, acted] = *outcome;
    signalled = acted;
    if (signalled) {
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(WTERMSIG(status), signal_number);
      EXPECT_EQ(ReadFile((dir / "out.bmp").string()), previous);
    }
    EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"a.bmp", "out.bmp"}));
  }
  EXPECT_TRUE(signalled) << "every save ended before it could be signalled";
}

INSTANTIATE_TEST_SUITE_P(Signals, CliSaveSignalTest,
                         ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2,
                                           SIGALRM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

// tree beside a process that renames folders: the temporary file goes from
// the folder it was made in, under whatever name that folder has by then.
TEST(CliSaveFolderTest, AFolderRenamedDuringTheSaveIsCleanedToo) {
  TScratchDir dir;
  const Bytes source = LargeRleSource(2048, 2048);
  fs::create_directory(dir / "set");
  for (const char* name :
       {"EMOTION_1_UP.bmp", "EMOTION_2_DISABLE.bmp", "EMOTION_3_CLICK.bmp", "EMOTION_4_DOWN.bmp"}) {
    WriteFile((dir / "set" / name).string(), source);
  }
  const std::vector<std::string> sources = Entries(dir / "set");
  bool signalled = false;
  for (int attempt = 0; attempt < 5 && !signalled; ++attempt) {
    if (fs::exists(dir / "moved")) fs::rename(dir / "moved", dir / "set");
    const TStoppedRun run{dir.Path(), {"tree", "."}, dir / "set"};
    const auto outcome = run.Run([&](pid_t pid) {
      for (const std::string& name : Entries(dir / "set")) {
        if (!HiddenTemporary(name)) continue;
        fs::rename(dir / "set", dir / "moved");
        return ::kill(pid, SIGINT) == 0;
      }
      return false;
    });
    ASSERT_TRUE(outcome) << "no hidden temporary file appeared in set/";
    const auto [status, acted] = *outcome;
    signalled = acted;
    if (!signalled) {
      fs::remove(dir / "set/emotion_glyph.bmp");
      continue;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(Entries(dir / "moved"), sources);
  }
  EXPECT_TRUE(signalled) << "every save ended before it could be signalled";
}

// ulimit -f: the write that would pass the limit fails, and says so.
TEST(CliSaveLimitTest, AFileSizeLimitIsAFailedWrite) {
  TScratchDir dir;
  WriteFile((dir / "a.bmp").string(), Source());
  const Bytes previous = {'o', 'l', 'd'};
  WriteFile((dir / "out.bmp").string(), previous);
  TScratchDir capture;
  const int err_fd =
      ::open((capture / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  rlimit before{};
  ::getrlimit(RLIMIT_FSIZE, &before);
  // Inherited by the program; this process's own files are written already.
  rlimit limit = before;
  limit.rlim_cur = 4096;
  ::setrlimit(RLIMIT_FSIZE, &limit);
  const pid_t pid = SpawnCli(dir.Path(), {"compose", "-o", "out.bmp", "a.bmp"}, null_fd, err_fd);
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::close(err_fd);
  ::close(null_fd);
  const int status = Wait(pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(Slurp(capture / "err"),
            "glyphstrip-cli: out.bmp: " + EnglishMessage(SWriteError) + "\n");
  EXPECT_EQ(ReadFile((dir / "out.bmp").string()), previous);
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"a.bmp", "out.bmp"}));
}

// A file of root's that a user without root's privileges may write, saved
// by that user (through setpriv): a new file could not be given root's
// ownership, so the file is written in place, its old bytes kept beside it
// meanwhile. It keeps its owner and inode, and a signal part-way puts its old
// bytes back.
class CliSaveInPlaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "a file of another owner takes root to make";
    WriteFile((dir_ / "out.bmp").string(), old_);
    ASSERT_EQ(::chmod((dir_ / "out.bmp").c_str(), 0666), 0);
    before_ = StatOf(dir_ / "out.bmp");
  }
  static struct stat StatOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st;
  }
  // The source is the user's, the file root's.
  void WriteSource(const Bytes& bytes) {
    WriteFile((dir_ / "a.bmp").string(), bytes);
    GiveToUnprivileged(dir_.Path());
    ASSERT_EQ(::chown((dir_ / "out.bmp").c_str(), 0, 0), 0);
  }
  void ExpectOwnerAndInodeKept() {
    const struct stat after = StatOf(dir_ / "out.bmp");
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(after.st_gid, 0u);
    EXPECT_EQ(after.st_ino, before_.st_ino);
    EXPECT_EQ(after.st_mode, before_.st_mode);
    EXPECT_EQ(Entries(dir_.Path()), (std::vector<std::string>{"a.bmp", "out.bmp"}));
  }

  TScratchDir dir_;
  const Bytes old_ = Bytes(2 << 20, 'x');  // longer than the new strip
  struct stat before_ {};
};

TEST_F(CliSaveInPlaceTest, TheFileKeepsItsOwnerAndInode) {
  WriteSource(Source());
  TScratchDir reference;
  WriteFile((reference / "a.bmp").string(), Source());
  ASSERT_EQ(RunCli(reference.Path(), {"compose", "-o", "out.bmp", "a.bmp"}).exit_code, 0);
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = SpawnCli(dir_.Path(), {"compose", "-o", "out.bmp", "a.bmp"}, null_fd, null_fd,
                             UnprivilegedCommand());
  ::close(null_fd);
  const int status = Wait(pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFile((dir_ / "out.bmp").string()), ReadFile((reference / "out.bmp").string()));
  ExpectOwnerAndInodeKept();
}

TEST_F(CliSaveInPlaceTest, ASignalPartWayPutsTheOldBytesBack) {
  // A 128 MiB strip.
  WriteSource(LargeRleSource(8192, 4096));
  // Stopped once the file is emptied for the new bytes, the backup made.
  const TStoppedRun run{dir_.Path(),
                        {"compose", "-o", "out.bmp", "a.bmp"},
                        dir_.Path(),
                        [](const std::string& name, std::uint32_t mask) {
                          return name == "out.bmp" && (mask & IN_MODIFY) != 0;
                        },
                        UnprivilegedCommand()};
  bool signalled = false;
  for (int attempt = 0; attempt < 5 && !signalled; ++attempt) {
    const auto outcome = run.Run([&](pid_t pid) {
      for (const std::string& name : Entries(dir_.Path())) {
        if (name.starts_with(".out.bmp.") && name.ends_with(".bak")) {
          return ::kill(pid, SIGTERM) == 0;
        }
      }
      return false;
    });
    ASSERT_TRUE(outcome) << "out.bmp was never written";
    const auto [status, acted] = *outcome;
    signalled = acted;
    if (!signalled) {
      WriteFile((dir_ / "out.bmp").string(), old_);
      continue;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(ReadFile((dir_ / "out.bmp").string()) == old_) << "the old bytes are not back";
    ExpectOwnerAndInodeKept();
  }
  EXPECT_TRUE(signalled) << "every save ended before it could be signalled";
}

// A strip that is a FIFO whose reader stops reading: the save blocks in its
// write for good. Every ending signal still ends every mode, by that
// signal, and leaves nothing behind.
struct TBlockedMode {
  const char* name;
  std::vector<std::string> args;
  const char* fifo;  // the strip, in the scratch folder
};

class CliBlockedWriteTest : public ::testing::TestWithParam<std::tuple<TBlockedMode, int>> {};

TEST_P(CliBlockedWriteTest, AnEndingSignalEndsItWhateverTheWriteWaitsFor) {
  const auto& [mode, signal_number] = GetParam();
  NoCoreFiles();
  TScratchDir dir;
  // 300 × 200 cells: each strip is far more than a pipe holds.
  const Bytes source =
      Bmp24(300, 200, [](int x, int y) { return static_cast<std::uint32_t>(x + y); });
  fs::create_directory(dir / "set");
  for (const char* name :
       {"EMOTION_1_UP.bmp", "EMOTION_2_DISABLE.bmp", "EMOTION_3_CLICK.bmp", "EMOTION_4_DOWN.bmp"}) {
    WriteFile((dir / "set" / name).string(), source);
  }
  const fs::path fifo = dir / mode.fifo;
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::vector<std::string> before = Entries(dir / "set");
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = SpawnCli(dir.Path(), mode.args, null_fd, null_fd);
  ::close(null_fd);
  // The first bytes arrive: the save is under way, and nothing more is read.
  pollfd ready{reader, POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 30000), 1) << "no strip came through the FIFO";
  char head[2];
  ASSERT_EQ(::read(reader, head, sizeof head), 2);
  EXPECT_EQ(std::string(head, 2), "BM");
  ::kill(pid, signal_number);
  // Bounded: a program the signal does not end fails the test.
  int status = 0;
  pid_t ended = 0;
  for (int tries = 0; tries < 1000 && ended == 0; ++tries) {
    ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == 0) ::usleep(10000);
  }
  if (ended == 0) {
    ::kill(pid, SIGKILL);
    Wait(pid);
    ::close(reader);
    FAIL() << "still running 10 s after the signal";
  }
  ::close(reader);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), signal_number);
  EXPECT_EQ(Entries(dir / "set"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, CliBlockedWriteTest,
    ::testing::Combine(
        ::testing::Values(
            TBlockedMode{
                "compose", {"compose", "-o", "set/out.bmp", "set/EMOTION_1_UP.bmp"}, "set/out.bmp"},
            TBlockedMode{"watch",
                         {"compose", "--watch", "-o", "set/out.bmp", "set/EMOTION_1_UP.bmp"},
                         "set/out.bmp"},
            TBlockedMode{"tree", {"tree", "."}, "set/emotion_glyph.bmp"}),
        ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGUSR1)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" +
             sigabbrev_np(std::get<1>(info.param));
    });

}  // namespace
}  // namespace glyphstrip::testkit
