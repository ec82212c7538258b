#include "tests/cli/cli_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

extern char** environ;

namespace glyphstrip::testkit {
namespace {

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Check(int rc, const char* what) {
  if (rc != 0) throw std::runtime_error(std::string(what) + ": " + std::strerror(rc));
}

}  // namespace

TCliResult RunCli(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                  const std::filesystem::path& stdout_file) {
  // The captured streams go to files outside `cwd`, so that tests see only
  // what the program itself wrote there; files also keep a chatty child from
  // blocking on a full pipe.
  TScratchDir capture;
  const std::string out_path =
      stdout_file.empty() ? (capture / "stdout").string() : stdout_file.string();
  const std::string err_path = (capture / "stderr").string();

  std::vector<std::string> argv_strings = {GLYPHSTRIP_CLI_PATH};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  Check(posix_spawn_file_actions_init(&actions), "posix_spawn_file_actions_init");
  Check(posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str()), "addchdir");
  Check(posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600),
        "addopen stdout");
  Check(posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600),
        "addopen stderr");
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  Check(spawned, "posix_spawn");

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("waitpid: ") + std::strerror(errno));
  }
  TCliResult result;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (stdout_file.empty()) result.out = Slurp(out_path);
  result.err = Slurp(err_path);
  return result;
}

}  // namespace glyphstrip::testkit
