// glyphstrip-cli: the window's composition for scripts and builds, from BMP,
// PNG or SVG sources to a BMP or PNG strip, and a report of what image files
// hold. Each command lives in a file of its own.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <exception>
#include <iostream>
#include <new>

#include "cli/compose_command.h"
#include "cli/info_command.h"
#include "cli/language.h"
#include "cli/messages.h"
#include "cli/tree_command.h"
#include "cli/usage.h"
#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/io/ending_signals.h"

namespace {

constexpr int kExitFailure = 1;

int Main(int argc, char** argv) {
  using namespace glyphstrip::cli;

  CLI::App app{"Composes four BMP, PNG or SVG state images into one four-cell glyph strip.",
               "glyphstrip-cli"};
  app.set_version_flag("--version", "glyphstrip-cli " GLYPHSTRIP_VERSION);
  app.require_subcommand(1);
  // Set before the commands are added, which take it for their help too.
  app.footer(kExitStatusHelp);
  const TComposeCommand compose(app);
  const TTreeCommand tree(app);
  const TInfoCommand info(app);

  const TLanguage language = LanguageFromEnvironment();
  const TMessages messages(language, false);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    // Help and version.
    app.exit(e);
    if (std::cout.flush()) return 0;
    std::cerr << MessageLine({}, messages.Text(
                                     glyphstrip::EWriteError(std::string(glyphstrip::SWriteError))))
              << '\n';
    return kExitFailure;
  } catch (const CLI::ParseError& e) {
    std::cerr << UsageErrorLines(UsageErrorText(app, e), FailedCommand(app));
    return kExitUsage;
  }

  try {
    if (compose.Parsed()) return compose.Run(language);
    if (tree.Parsed()) return tree.Run(language);
    return info.Run(language);
  } catch (const TUsageError& e) {
    std::cerr << UsageErrorLines(e.what(), FailedCommand(app));
    return kExitUsage;
  } catch (const std::exception& e) {
    // What ends a command early (standard output failing, a folder that
    // cannot be watched) is said like any other failure.
    const std::string text = messages.Text(e);
    if (!text.empty()) std::cerr << MessageLine({}, text) << '\n';
    return kExitFailure;
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Before any thread starts, so that every thread has the ending signals
    // blocked and only the waiting thread takes them; a reader that goes
    // away is then a failed write (EPIPE), reported as any other.
    glyphstrip::StartEndingSignals();
    return Main(argc, argv);
  } catch (const std::bad_alloc& e) {
    // Memory refused outside the composer (parsing the command line, a
    // message) is still the system's one failure for it.
    const glyphstrip::cli::TMessages messages(glyphstrip::cli::LanguageFromEnvironment(), false);
    std::cerr << glyphstrip::cli::MessageLine({}, messages.Text(e)) << '\n';
    return kExitFailure;
  } catch (const std::exception& e) {
    // Not one of the system's failures (a library fault): still a message
    // and a failure status rather than an abort.
    std::cerr << "glyphstrip-cli: " << e.what() << '\n';
    return kExitFailure;
  }
}
