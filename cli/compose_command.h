// `glyphstrip-cli compose`: the window button's composition, without a
// window; once, or again on every change to a source (--watch).
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "cli/language.h"
#include "cli/set_options.h"

namespace glyphstrip::cli {

class TComposeCommand {
 public:
  // Adds the command and its options to `app`.
  explicit TComposeCommand(CLI::App& app);
  // The options are bound to the members.
  TComposeCommand(const TComposeCommand&) = delete;
  TComposeCommand& operator=(const TComposeCommand&) = delete;

  bool Parsed() const { return command_->parsed(); }
  // The exit status. Raises TUsageError for a misuse found only now.
  int Run(TLanguage language) const;

 private:
  CLI::App* command_;
  std::vector<std::string> files_;
  std::string output_;  // empty: the set's strip
  std::string format_;  // empty: told by the output's name
  std::string depfile_;
  TSetOptions set_;
  bool watch_ = false;
  bool quiet_ = false;
};

}  // namespace glyphstrip::cli
