// Runs the built glyphstrip-cli in a directory and captures what it says.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace glyphstrip::testing {

struct TCliResult {
  int exit_code = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs glyphstrip-cli with `args`, its current directory `cwd`. Standard
// output goes to `stdout_file` instead of being captured when one is given.
TCliResult RunCli(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                  const std::filesystem::path& stdout_file = {});

// A fresh directory under the system's temporary directory, removed with
// everything in it at the end of its scope. Its path is canonical, so that
// it matches the full paths the program reports.
class TScratchDir {
 public:
  TScratchDir();
  ~TScratchDir();
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace glyphstrip::testing
