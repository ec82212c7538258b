// Times whole processes against each other: one warm-up round, then RUNS
// rounds in which every command runs once, the order rotating each round so
// that no command always follows the same one. Each command's output file is
// removed before it runs, so every run creates its file afresh; what a
// command prints on standard output goes to /dev/null.
//
//   glyphstrip-bench-timer RUNS NAME=OUT=COMMAND...   (the first command is the reference)
//
// Prints one line a command: name, median wall ms, fastest ms, the median of
// the per-round ratios to the reference, and the largest peak resident set
// in KiB the kernel reported for it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct TCommand {
  std::string name;
  std::string output;
  std::vector<std::string> argv;
  std::vector<double> ms;
  std::vector<double> ratios;
  long max_rss_kib = 0;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Wall milliseconds of one run; exits the timer when the command fails.
double RunOnce(TCommand& c) {
  if (!c.output.empty()) ::unlink(c.output.c_str());
  std::vector<char*> argv;
  for (std::string& a : c.argv) argv.push_back(a.data());
  argv.push_back(nullptr);
  // What a command prints is no part of its time: to /dev/null, so that a
  // listing (find) costs no more than its writes, and the timer's own
  // lines stay alone on its output.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[0]);
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", c.name.c_str(), status);
    std::exit(1);
  }
  c.max_rss_kib = std::max(c.max_rss_kib, usage.ru_maxrss);
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: glyphstrip-bench-timer RUNS NAME=OUT=COMMAND...\n", stderr);
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  std::vector<TCommand> commands;
  for (int i = 2; i < argc; ++i) {
    const std::string argument = argv[i];
    const std::size_t a = argument.find('=');
    const std::size_t b = a == std::string::npos ? a : argument.find('=', a + 1);
    if (b == std::string::npos) {
      std::fprintf(stderr, "bad command: %s\n", argument.c_str());
      return 2;
    }
    TCommand c;
    c.name = argument.substr(0, a);
    c.output = argument.substr(a + 1, b - a - 1);
    std::istringstream words(argument.substr(b + 1));
    for (std::string w; words >> w;) c.argv.push_back(w);
    commands.push_back(std::move(c));
  }
  const std::size_t k = commands.size();
  for (TCommand& c : commands) RunOnce(c);  // warm the page cache and the binaries
  for (int r = 0; r < runs; ++r) {
    std::vector<double> round(k);
    for (std::size_t j = 0; j < k; ++j) {
      const std::size_t i = (j + static_cast<std::size_t>(r)) % k;
      round[i] = RunOnce(commands[i]);
    }
    for (std::size_t i = 0; i < k; ++i) {
      commands[i].ms.push_back(round[i]);
      commands[i].ratios.push_back(round[i] / round[0]);
    }
  }
  for (const TCommand& c : commands) {
    std::printf("%s %.2f %.2f %.2f %ld\n", c.name.c_str(), Median(c.ms),
                *std::min_element(c.ms.begin(), c.ms.end()), Median(c.ratios), c.max_rss_kib);
  }
  return 0;
}
