/*
 * Runs the command-line program as a child process for the tests, either to its end or as a live
 * process a test can read from and signal. Both ways go through Spawn, which sets the working
 * directory, the arguments and an environment cleared of inherited locale settings. RunCli sends
 * the output to files or a pseudo-terminal, waits, and only then reads it. TCliProcess holds pipes
 * instead: Fill moves what arrives into a buffer per stream, and Line cuts lines from there. Its
 * exited_ flag records that the child has been reaped, so that the destructor neither kills nor
 * waits for it again.
 */
#include "tests/cli/cli_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "testing/exec_args.h"

extern char** environ;

namespace glyphstrip::testkit {
namespace {

using TClock = std::chrono::steady_clock;

// A file that cannot be opened reads as an empty string, not as an error.
std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// For the posix_spawn family, which returns the error number itself; Fail is for calls that report
// through errno.
void Check(int rc, const char* what) {
  if (rc != 0) throw std::runtime_error(std::string(what) + ": " + std::strerror(rc));
}

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

// Drops the inherited locale so that the messages' language depends on `extra` and not on the
// machine running the tests. The "=" is part of each prefix: LANG=C is dropped, while LANGUAGE=C
// stays.
std::vector<std::string> CliEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.starts_with("LC_ALL=") || entry.starts_with("LC_MESSAGES=") ||
        entry.starts_with("LANG=")) {
      continue;
    }
    env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

namespace {

// Ties init to destroy, so the actions are released even when a later Check throws. Copying is
// ruled out because two owners would destroy the same actions.
class TFileActions {
 public:
  TFileActions() { Check(posix_spawn_file_actions_init(&actions_), "file actions"); }
  ~TFileActions() { posix_spawn_file_actions_destroy(&actions_); }
  TFileActions(const TFileActions&) = delete;
  TFileActions& operator=(const TFileActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

pid_t Spawn(const std::filesystem::path& cwd, const std::vector<std::string>& args,
            const std::vector<std::string>& environment, posix_spawn_file_actions_t* actions,
            const std::vector<std::string>& launcher = {},
            const std::filesystem::path& program = {}) {
  // File actions run in the order they were added. The callers add their redirections first, so a
  // relative output path is resolved in the test's own directory and not in `cwd`.
  Check(posix_spawn_file_actions_addchdir_np(actions, cwd.c_str()), "addchdir");
  // A launcher goes in front of the program: launcher {"a", "b"} gives the arguments a, b,
  // program, args. The launcher is then what gets started, and posix_spawnp looks it up in PATH if
  // its name has no slash.
  std::vector<std::string> argv_strings = launcher;
  argv_strings.push_back(program.empty() ? GLYPHSTRIP_CLI_PATH : program.string());
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<std::string> env_strings = CliEnvironment(environment);
  std::vector<char*> argv = ExecPointers(argv_strings);
  std::vector<char*> envp = ExecPointers(env_strings);
  pid_t pid = 0;
  Check(posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()), "posix_spawn");
  return pid;
}

// Returns -1 for a child ended by a signal, which no real exit code can equal. It also reaps the
// child, so a pid may be waited for successfully only once.
int WaitExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid");
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A pseudo-terminal whose far end the program gets as standard output.
class TTerminal {
 public:
  TTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) Fail("posix_openpt");
    // The far end cannot be opened until it has been granted and unlocked, so this comes before
    // the open below.
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) Fail("grantpt");
    name_ = ptsname(master_);
    // Held open here too, so that what the program wrote stays readable
    // after it exits.
    slave_ = ::open(name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) Fail("open pts");
    termios mode{};
    if (tcgetattr(slave_, &mode) != 0) Fail("tcgetattr");
    // In its usual mode a terminal turns each "\n" written into "\r\n"; raw mode hands the
    // program's bytes through unchanged.
    cfmakeraw(&mode);
    if (tcsetattr(slave_, TCSANOW, &mode) != 0) Fail("tcsetattr");
  }
  ~TTerminal() {
    ::close(slave_);
    ::close(master_);
  }
  TTerminal(const TTerminal&) = delete;
  TTerminal& operator=(const TTerminal&) = delete;

  const std::string& Name() const { return name_; }
  // Takes what is there without waiting: poll has a timeout of 0 and the loop ends once nothing is
  // left. It is therefore meant for after the program has exited.
  std::string Drain() const {
    std::string text;
    char buffer[4096];
    for (;;) {
      pollfd fd{master_, POLLIN, 0};
      if (::poll(&fd, 1, 0) <= 0) break;
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string name_;
};

}  // namespace

// The terminal takes precedence over `stdout_file`. If a file is named and no terminal is used,
// `out` stays empty and the caller reads the file.
TCliResult RunCli(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                  const TCliOptions& options) {
  // The captured streams go to files outside `cwd`, so that tests see only
  // what the program itself wrote there; files also keep a chatty child from
  // blocking on a full pipe.
  TScratchDir capture;
  const std::string out_path =
      options.stdout_file.empty() ? (capture / "stdout").string() : options.stdout_file.string();
  const std::string err_path = (capture / "stderr").string();
  std::optional<TTerminal> terminal;
  if (options.stdout_terminal) terminal.emplace();

  TFileActions actions;
  if (terminal) {
    Check(posix_spawn_file_actions_addopen(actions.Get(), STDOUT_FILENO, terminal->Name().c_str(),
                                           O_RDWR | O_NOCTTY, 0),
          "addopen stdout");
  } else {
    Check(posix_spawn_file_actions_addopen(actions.Get(), STDOUT_FILENO, out_path.c_str(),
                                           O_WRONLY | O_CREAT | O_TRUNC, 0600),
          "addopen stdout");
  }
  Check(posix_spawn_file_actions_addopen(actions.Get(), STDERR_FILENO, err_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600),
        "addopen stderr");
  const pid_t pid = Spawn(cwd, args, options.environment, actions.Get(), {}, options.program);

  TCliResult result;
  // The wait has to come before the reads below; until the program has ended, its output may be
  // incomplete.
  result.exit_code = WaitExit(pid);
  if (terminal) {
    result.out = terminal->Drain();
  } else if (options.stdout_file.empty()) {
    result.out = Slurp(out_path);
  }
  result.err = Slurp(err_path);
  return result;
}

TCliProcess::TCliProcess(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                         const std::vector<std::string>& environment,
                         const std::vector<std::string>& launcher) {
  int out[2];
  int err[2];
  // Close-on-exec keeps these descriptors out of the child, which gets just the copies that dup2
  // makes as its standard output and error.
  if (::pipe2(out, O_CLOEXEC) != 0) Fail("pipe2");
  if (::pipe2(err, O_CLOEXEC) != 0) Fail("pipe2");
  TFileActions actions;
  Check(posix_spawn_file_actions_adddup2(actions.Get(), out[1], STDOUT_FILENO), "dup2 stdout");
  Check(posix_spawn_file_actions_adddup2(actions.Get(), err[1], STDERR_FILENO), "dup2 stderr");
  // The write ends are closed here once the child has its copies. If the parent kept them open,
  // the streams would never report their end.
  pid_ = Spawn(cwd, args, environment, actions.Get(), launcher);
  ::close(out[1]);
  ::close(err[1]);
  out_.fd = out[0];
  err_.fd = err[0];
}

// A test that fails halfway leaves no process behind: SIGKILL also ends a child that Stop has
// halted, and the wait reaps it.
TCliProcess::~TCliProcess() {
  if (!exited_) {
    ::kill(pid_, SIGKILL);
    WaitExit(pid_);
  }
  ::close(out_.fd);
  ::close(err_.fd);
}

// Waits until the deadline for one read. True means it is worth trying again, after data or an
// interrupted call; false means that the stream has ended or that the time ran out, which callers
// tell apart by `ended`.
bool TCliProcess::Fill(TStream& stream, TClock::time_point deadline) {
  if (stream.ended) return false;
  // Rounded up, so that 0.3 ms left waits 1 ms and does not become a busy loop of zero timeouts.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now());
  pollfd fd{stream.fd, POLLIN, 0};
  // A deadline already past must become 0, as poll takes a negative timeout to mean no limit.
  const int ready = ::poll(&fd, 1, static_cast<int>(std::max<long>(0, left.count())));
  if (ready < 0 && errno != EINTR) Fail("poll");
  if (ready <= 0) return ready < 0;
  char buffer[4096];
  const ssize_t n = ::read(stream.fd, buffer, sizeof buffer);
  if (n < 0 && errno != EINTR) Fail("read");
  if (n == 0) stream.ended = true;
  if (n > 0) stream.buffer.append(buffer, static_cast<std::size_t>(n));
  return n != 0;
}

// Lines already buffered come first, so a wait of 0 still returns one of those. After "a\nb"
// arrives, the result is "a" and "b" stays until its newline comes; text left without one when the
// stream ends is not returned.
std::optional<std::string> TCliProcess::Line(TStream& stream, std::chrono::milliseconds wait) {
  const auto deadline = TClock::now() + wait;
  for (;;) {
    const std::size_t end = stream.buffer.find('\n');
    if (end != std::string::npos) {
      std::string line = stream.buffer.substr(0, end);
      stream.buffer.erase(0, end + 1);
      return line;
    }
    if (TClock::now() >= deadline || !Fill(stream, deadline)) {
      if (stream.ended || TClock::now() >= deadline) return std::nullopt;
    }
  }
}

std::optional<std::string> TCliProcess::OutLine(std::chrono::milliseconds wait) {
  return Line(out_, wait);
}

std::optional<std::string> TCliProcess::ErrLine(std::chrono::milliseconds wait) {
  return Line(err_, wait);
}

void TCliProcess::Signal(int signal) const {
  if (::kill(pid_, signal) != 0) Fail("kill");
}

// Returns only when the kernel reports the child as stopped, since sending the signal alone does
// not show that it has taken effect.
void TCliProcess::Stop() {
  Signal(SIGSTOP);
  for (;;) {
    int status = 0;
    if (waitpid(pid_, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      Fail("waitpid");
    }
    if (WIFSTOPPED(status)) return;
    // This waitpid has just reaped the child, so the destructor must not signal or wait for that
    // pid.
    exited_ = true;
    throw std::runtime_error("glyphstrip-cli ended instead of stopping");
  }
}

void TCliProcess::Continue() const {
  Signal(SIGCONT);
}

// Treats the end of both streams as the sign that the program is finishing, then collects its exit
// code. On a timeout it returns nothing and may be called again; once it has returned a code, the
// child is reaped and it must not be. Text read meanwhile stays buffered for OutLine and ErrLine.
std::optional<int> TCliProcess::Wait(std::chrono::milliseconds wait) {
  const auto deadline = TClock::now() + wait;
  while (!(out_.ended && err_.ended) && TClock::now() < deadline) {
    // Both streams are read, so that neither pipe fills while the other is
    // waited on.
    pollfd fds[2] = {{out_.ended ? -1 : out_.fd, POLLIN, 0},
                     {err_.ended ? -1 : err_.fd, POLLIN, 0}};
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now());
    const int ready = ::poll(fds, 2, static_cast<int>(std::max<long>(0, left.count())));
    if (ready < 0 && errno != EINTR) Fail("poll");
    // Any event counts, a hang-up included, because the read that follows is what marks the stream
    // as ended. Passing the present time as deadline keeps Fill from waiting. An ended stream has
    // descriptor -1, which poll ignores.
    if (fds[0].revents != 0) Fill(out_, TClock::now());
    if (fds[1].revents != 0) Fill(err_, TClock::now());
  }
  if (!(out_.ended && err_.ended)) return std::nullopt;
  exited_ = true;
  return WaitExit(pid_);
}

}  // namespace glyphstrip::testkit
