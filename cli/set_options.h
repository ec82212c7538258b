// The options `compose` and `tree` share for naming sets: --states,
// --strip-name and --derive-disabled.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace glyphstrip::cli {

struct TSetOptions {
  std::string states;
  std::string strip;
  bool derive_disabled = false;
};

// Adds the options to `command`, bound to `options` (which take the
// defaults).
void AddSetOptions(CLI::App& command, TSetOptions& options);

}  // namespace glyphstrip::cli
