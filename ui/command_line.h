// The window program's command line: `glyphstrip [--watch] [DIR]`, `--help`,
// `--version`.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace glyphstrip {

struct TCommandLine {
  enum class TAction { kOpen, kHelp, kVersion, kUsageError };
  TAction action = TAction::kOpen;
  // The folder to work in, or a file inside it; none: the current directory.
  std::optional<std::string> folder;
  // After the first press, a change to a source presses again.
  bool watch = false;
  // What is wrong, for kUsageError.
  std::string error;
};

// `arguments` come without the program's name and without the toolkit's own
// options. "--help" or "--version" anywhere before "--" wins over the rest.
TCommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string HelpText();
// The project's version, e.g. "0.1.0".
const char* VersionNumber();
// "glyphstrip VERSION", the version glyphstrip-cli reports too.
std::string VersionText();

}  // namespace glyphstrip
