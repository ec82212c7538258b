// `glyphstrip-cli tree`: every glyph set under some folders, each composed
// as `compose` would compose it in its folder, several at a time.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "cli/language.h"

namespace glyphstrip::cli {

class TTreeCommand {
 public:
  // Adds the command and its options to `app`.
  explicit TTreeCommand(CLI::App& app);
  // The options are bound to the members.
  TTreeCommand(const TTreeCommand&) = delete;
  TTreeCommand& operator=(const TTreeCommand&) = delete;

  bool Parsed() const { return command_->parsed(); }
  // 0 when every folder was composed, else 1.
  int Run(TLanguage language) const;

 private:
  CLI::App* command_;
  std::vector<std::string> roots_;
  unsigned jobs_ = 0;  // 0: one a core
  std::string format_ = "bmp";
  bool quiet_ = false;
};

}  // namespace glyphstrip::cli
