/*
 * Turns CLI11 parse errors into short messages about the command the user named, and supplies the
 * --format check. UsageErrorText sorts errors first by whether a subcommand was parsed, then by
 * exception type, and passes the exception's text on when no case fits. FailedCommand gives the
 * name that UsageErrorLines takes for its help hint.
 */
#include "cli/usage.h"

#include <vector>

#include "cli/formats.h"

namespace glyphstrip::cli {
namespace {

// "compose, tree or info", with `last_joint` before the last.
std::string CommandList(const CLI::App& app, std::string_view last_joint) {
  // The filter matters: without one, get_subcommands returns only the subcommands parsed, not
  // those defined.
  const std::vector<const CLI::App*> subcommands =
      app.get_subcommands([](const CLI::App*) { return true; });
  std::string list;
  for (std::size_t i = 0; i < subcommands.size(); ++i) {
    // The joint replaces the comma before the last name: a, b and c with " or " give "a, b or c".
    if (i > 0) list += i + 1 == subcommands.size() ? std::string(last_joint) : ", ";
    list += subcommands[i]->get_name();
  }
  return list;
}

std::string Quoted(std::string_view s) {
  return "'" + std::string(s) + "'";
}

std::string UnexpectedText(const std::string& argument) {
  // A lone "-" is treated as an argument, not an option.
  if (argument.starts_with('-') && argument.size() > 1) return "unknown option " + Quoted(argument);
  return "unexpected argument " + Quoted(argument);
}

// CLI11's messages that begin with the option's name: "--output: …".
std::string NameBeforeColon(const std::string& message) {
  // The first ": " ends the name; a message without one is kept whole.
  const std::size_t colon = message.find(": ");
  return colon == std::string::npos ? message : message.substr(0, colon);
}

}  // namespace

CLI::Validator FormatValidator() {
  return CLI::Validator(
      [](const std::string& value) -> std::string {
        if (FormatNamed(value)) return "";
        return Quoted(value) + " is not a strip format (bmp or png)";
      },
      "");
}

std::string FailedCommand(const CLI::App& app) {
  const std::vector<CLI::App*> named = app.get_subcommands();
  return named.empty() ? std::string() : named.front()->get_name();
}

std::string UsageErrorText(const CLI::App& app, const CLI::ParseError& error) {
  const std::vector<CLI::App*> named = app.get_subcommands();
  const CLI::App* command = named.empty() ? nullptr : named.front();
  const std::string message = error.what();

  // Must come first, since the cases below dereference command.
  if (command == nullptr) {
    // Nothing after the program's name was a command.
    const std::vector<std::string> rest = app.remaining();
    if (rest.empty()) return "no command given: name one of " + CommandList(app, " or ");
    if (rest.front().starts_with('-') && rest.front().size() > 1) {
      return UnexpectedText(rest.front()) + "; the commands are " + CommandList(app, " and ");
    }
    return "unknown command " + Quoted(rest.front()) + ": the commands are " +
           CommandList(app, " and ");
  }
  // When the subcommand has nothing left over, the error falls through to the plain message at the
  // end.
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    const std::vector<std::string> rest = command->remaining();
    if (!rest.empty()) return UnexpectedText(rest.front());
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    return NameBeforeColon(message) + " needs a value";
  }
  // For tree without folders, "DIR is required" becomes "tree needs at least one DIR"; a
  // RequiredError worded otherwise passes through unchanged.
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr &&
      message.ends_with(" is required")) {
    const std::string what = message.substr(0, message.size() - std::string(" is required").size());
    return command->get_name() + " needs at least one " + what;
  }
  // Validation messages are the program's own, after the option's name.
  return message;
}

std::string UsageErrorLines(std::string_view text, std::string_view command) {
  std::string help = "glyphstrip-cli";
  if (!command.empty()) help += " " + std::string(command);
  return "glyphstrip-cli: " + std::string(text) + "\nTry '" + help +
         " --help' for more information.\n";
}

}  // namespace glyphstrip::cli
