// `glyphstrip-cli info`: what each BMP or PNG file holds, one line a file.
#pragma once

#include <CLI/CLI.hpp>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/language.h"
#include "cli/messages.h"

namespace glyphstrip::cli {

enum class TInfoFormat { kHuman, kJson };

// Loads each file into a fresh bitmap and reports it on `out`. A file that
// fails is reported (on `err` as a message line, or on `out` as a JSON error
// object) and the others still are. Returns 1 when any file failed, else 0.
// Raises EAbort as it comes, and EWriteError when `out` fails.
int RunInfo(const std::vector<std::string>& files, TInfoFormat format, const TMessages& messages,
            std::ostream& out, std::ostream& err);

class TInfoCommand {
 public:
  // Adds the command and its options to `app`.
  explicit TInfoCommand(CLI::App& app);
  // The options are bound to the members.
  TInfoCommand(const TInfoCommand&) = delete;
  TInfoCommand& operator=(const TInfoCommand&) = delete;

  bool Parsed() const { return command_->parsed(); }
  int Run(TLanguage language) const;

 private:
  CLI::App* command_;
  std::vector<std::string> files_;
  bool json_ = false;
};

}  // namespace glyphstrip::cli
