// Misuse of the command line: what was wrong, said in words a user knows,
// and where the help is. Usage errors exit with status 2.
#pragma once

#include <CLI/CLI.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace glyphstrip::cli {

inline constexpr int kExitUsage = 2;

// The last lines of every --help: what the exit statuses mean.
inline constexpr const char* kExitStatusHelp =
    "Exit status: 0 done (warnings do not count), 1 failed, 2 misused.";

// A misuse found once the command line has been read (standard output a
// terminal for the strip, --watch writing one of its sources).
class TUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text for a parse error of `app` (the program's whole command line).
std::string UsageErrorText(const CLI::App& app, const CLI::ParseError& error);

// The lines a usage error prints: "glyphstrip-cli: TEXT", then where to
// find the help of `command` (the program's own when empty).
std::string UsageErrorLines(std::string_view text, std::string_view command);

// The check of a --format value: "bmp" or "png", in any case.
CLI::Validator FormatValidator();

// The command a parse error concerns: the subcommand that was named, or
// empty.
std::string FailedCommand(const CLI::App& app);

}  // namespace glyphstrip::cli
