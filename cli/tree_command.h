// `glyphstrip-cli tree`: every glyph set under some folders, each composed
// as `compose` would compose it in its folder, several at a time, unless
// its strip is up to date.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "cli/language.h"
#include "cli/set_options.h"

namespace glyphstrip::cli {

class TTreeCommand {
 public:
  // Adds the command and its options to `app`.
  explicit TTreeCommand(CLI::App& app);
  // The options are bound to the members.
  TTreeCommand(const TTreeCommand&) = delete;
  TTreeCommand& operator=(const TTreeCommand&) = delete;

  bool Parsed() const { return command_->parsed(); }
  // 0 when every set was composed or up to date, else 1.
  int Run(TLanguage language) const;

 private:
  CLI::App* command_;
  std::vector<std::string> roots_;
  unsigned jobs_ = 0;  // 0: one a core, within the memory available
  std::string format_ = "bmp";
  std::string out_;  // empty: each strip beside its sources
  TSetOptions set_;
  bool force_ = false;
  bool list_ = false;
  bool quiet_ = false;
};

}  // namespace glyphstrip::cli
