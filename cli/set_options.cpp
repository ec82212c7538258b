/*
 * Binds a command's set-naming options to a TSetOptions, with both patterns checked by TSetNaming
 * during parsing. CLI11 keeps references to the fields, so the struct must outlive the parse.
 */
#include "cli/set_options.h"

#include "cli/set_names.h"

namespace glyphstrip::cli {

void AddSetOptions(CLI::App& command, TSetOptions& options) {
  // Set before the options are added, because capture_default_str copies the bound strings'
  // current values into the help.
  options.states = kDefaultStates;
  options.strip = kDefaultStrip;
  // An empty string from a CLI11 validator means the value passes.
  command
      .add_option("--states", options.states,
                  "The four state images' names, up, disabled, clicked, down, each with {name} "
                  "where the set's name goes")
      ->check(CLI::Validator(
          [](const std::string& value) { return TSetNaming::StatesError(value).value_or(""); }, ""))
      ->type_name("PATTERNS")
      ->capture_default_str();
  command
      .add_option("--strip-name", options.strip,
                  "The strip's name, without its extension: {name} is the set's name, "
                  "{lower_name} the same in lower case")
      ->check(CLI::Validator(
          [](const std::string& value) { return TSetNaming::StripError(value).value_or(""); }, ""))
      ->type_name("PATTERN")
      ->capture_default_str();
  command.add_flag("--derive-disabled", options.derive_disabled,
                   "Make the disabled cell from the up image where a set has none");
}

}  // namespace glyphstrip::cli
