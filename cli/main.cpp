// glyphstrip-cli: the window's composition for scripts and builds, and a
// report of what BMP files hold.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/compose_command.h"
#include "cli/info_command.h"
#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/compose.h"
#include "composer/io/save_signals.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int Main(int argc, char** argv) {
  using namespace glyphstrip;

  CLI::App app{"Composes four BMP state images into one four-cell glyph strip.", "glyphstrip-cli"};
  app.set_version_flag("--version", "glyphstrip-cli " GLYPHSTRIP_VERSION);
  app.require_subcommand(1);

  std::string output = kGlyphFileName;
  std::vector<std::string> compose_files;
  CLI::App* compose = app.add_subcommand(
      "compose", "Compose FILEs (default: the four state images here) into one strip.");
  compose->add_option("-o,--output", output, "The strip file to write")->capture_default_str();
  compose->add_option("files", compose_files, "Source images, one cell each, in cell order");

  bool json = false;
  std::vector<std::string> info_files;
  CLI::App* info = app.add_subcommand("info", "Report what each BMP file holds, one line a file.");
  info->add_flag("--json", json, "One JSON object a line");
  info->add_option("files", info_files, "BMP files")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version end the parse with success; everything else is misuse.
    if (app.exit(e) != 0) return kExitUsage;
    if (!std::cout.flush()) {
      std::cerr << DisplayText(SWriteError) << '\n';
      return kExitFailure;
    }
    return 0;
  }

  try {
    if (compose->parsed()) {
      cli::RunCompose(compose_files, output);
      return 0;
    }
    return cli::RunInfo(info_files, json ? cli::TInfoFormat::kJson : cli::TInfoFormat::kHuman,
                        std::cout, std::cerr);
  } catch (const EAbort&) {
    return kExitFailure;
  } catch (const Exception& e) {
    std::cerr << DisplayText(e.Message()) << '\n';
    return kExitFailure;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A reader that goes away is a failed write (EPIPE), reported as any
  // other, not the end of the program without a word.
  std::signal(SIGPIPE, SIG_IGN);
  glyphstrip::RemoveTemporaryFilesOnSignals();
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    // Memory refused outside the composer (parsing the command line, a
    // message) is still the system's one failure for it.
    std::cerr << glyphstrip::DisplayText(glyphstrip::OSErrorMessage(ENOMEM)) << '\n';
    return kExitFailure;
  } catch (const std::exception& e) {
    // Not one of the system's failures (a library fault): still a message
    // and a failure status rather than an abort.
    std::cerr << e.what() << '\n';
    return kExitFailure;
  }
}
