// Runs the built glyphstrip-cli in a directory and captures what it says.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"

namespace glyphstrip::testkit {

struct TCliResult {
  int exit_code = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// The locale variables the program reads, and what a run sets them to.
// LC_ALL, LC_MESSAGES and LANG are always removed from the inherited
// environment first, so a run is English unless it says otherwise.
inline const std::vector<std::string> kEnglish = {};
inline const std::vector<std::string> kJapanese = {"LANG=ja_JP.UTF-8"};

struct TCliOptions {
  std::vector<std::string> environment = kEnglish;  // NAME=value each
  // Standard output goes to this file instead of being captured.
  std::filesystem::path stdout_file{};
  // Standard output is a terminal (a pseudo-terminal in raw mode, so that
  // what the program writes arrives unchanged), captured in `out`.
  bool stdout_terminal = false;
  // A copy of the program to run instead of the build's.
  std::filesystem::path program{};
};

// This process's environment without the locale variables, plus `extra`.
std::vector<std::string> CliEnvironment(const std::vector<std::string>& extra);

// Runs glyphstrip-cli with `args`, its current directory `cwd`.
TCliResult RunCli(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                  const TCliOptions& options = {});

// A glyphstrip-cli that keeps running (compose --watch), its standard
// output and error read through pipes a line at a time. Killed on
// destruction if it is still running.
class TCliProcess {
 public:
  // `launcher`: words run before the program's own (nohup, say).
  TCliProcess(const std::filesystem::path& cwd, const std::vector<std::string>& args,
              const std::vector<std::string>& environment = kEnglish,
              const std::vector<std::string>& launcher = {});
  ~TCliProcess();
  TCliProcess(const TCliProcess&) = delete;
  TCliProcess& operator=(const TCliProcess&) = delete;

  // The next line (without its newline) of standard output or error, or
  // nothing when none comes within `wait` or the stream ends first.
  std::optional<std::string> OutLine(std::chrono::milliseconds wait = kWait);
  std::optional<std::string> ErrLine(std::chrono::milliseconds wait = kWait);
  void Signal(int signal) const;
  // Stops the program and returns once it is stopped, so that what happens
  // until Continue reaches it all at once.
  void Stop();
  void Continue() const;
  // Waits for the end of both streams and the exit, within `wait`; the exit
  // status, or nothing when it did not end. What is left unread on the
  // streams is kept for RestOut / RestErr.
  std::optional<int> Wait(std::chrono::milliseconds wait = kWait);
  const std::string& RestOut() const { return out_.buffer; }
  const std::string& RestErr() const { return err_.buffer; }

  // Generous: the bound only keeps a broken program from hanging the suite.
  static constexpr std::chrono::milliseconds kWait{30000};

 private:
  struct TStream {
    int fd = -1;
    std::string buffer;
    bool ended = false;
  };
  std::optional<std::string> Line(TStream& stream, std::chrono::milliseconds wait);
  // Reads what `stream` has within `deadline`; false when nothing came.
  static bool Fill(TStream& stream, std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  bool exited_ = false;
  TStream out_;
  TStream err_;
};

}  // namespace glyphstrip::testkit
