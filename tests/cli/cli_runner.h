// Runs the built glyphstrip-cli in a directory and captures what it says.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "testing/scratch_dir.h"

namespace glyphstrip::testkit {

struct TCliResult {
  int exit_code = -1;  // -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs glyphstrip-cli with `args`, its current directory `cwd`. Standard
// output goes to `stdout_file` instead of being captured when one is given.
TCliResult RunCli(const std::filesystem::path& cwd, const std::vector<std::string>& args,
                  const std::filesystem::path& stdout_file = {});

}  // namespace glyphstrip::testkit
