#include "cli/compose_command.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "cli/composition.h"
#include "cli/usage.h"
#include "cli/watch.h"
#include "composer/base/string_table.h"
#include "composer/compose/source_names.h"

namespace glyphstrip::cli {
namespace {

// Whether writing `strip` writes `source`: by its name, or through a link at
// the strip's name, which the save follows onto the file it leads to.
bool SameFile(const std::string& source, const std::string& strip) {
  if (ExpandFileName(source) == ExpandFileName(strip)) return true;
  std::error_code ec;
  const std::filesystem::path a = std::filesystem::weakly_canonical(source, ec);
  if (ec) return false;
  const std::filesystem::path b = std::filesystem::weakly_canonical(strip, ec);
  return !ec && a == b;
}

}  // namespace

TComposeCommand::TComposeCommand(CLI::App& app)
    : command_(app.add_subcommand(
          "compose", "Compose FILEs (default: the four state images here) into one strip.")),
      output_(kGlyphFileName) {
  command_->add_option("-o,--output", output_, "The strip file to write; - for standard output")
      ->type_name("FILE")
      ->capture_default_str();
  command_
      ->add_option("--format", format_,
                   "The strip's format: bmp or png (default: png for a FILE ending in .png)")
      ->check(FormatValidator())
      ->type_name("bmp|png");
  command_->add_flag("-w,--watch", watch_,
                     "Compose again whenever a source is written, created, renamed or removed, "
                     "until Ctrl-C");
  command_->add_flag("-q,--quiet", quiet_, "Leave out the warnings");
  command_->add_option("FILE", files_, "Source images, one cell each, in cell order")
      ->type_name("");
}

int TComposeCommand::Run(TLanguage language) const {
  const TMessages messages(language, quiet_);
  TSourceSet sources;
  if (files_.empty()) {
    for (const char* name : kSourceFileNames) sources.names.emplace_back(name);
  } else {
    sources.names = files_;
  }
  TStripTarget target;
  target.file = output_;
  target.standard_output = output_ == "-";
  target.format = format_.empty() ? FormatForOutputName(output_) : *FormatNamed(format_);

  if (target.standard_output) {
    if (watch_) {
      throw TUsageError("--watch writes its strip again and again; name a file with -o, not -");
    }
    if (::isatty(STDOUT_FILENO)) {
      throw TUsageError(
          "-o -: standard output is a terminal; redirect it to a file or a pipe, or name a "
          "file with -o");
    }
  }
  if (watch_) {
    // Its own strip would then be a change to compose again, without end.
    for (const std::string& name : sources.names) {
      if (SameFile(name, output_)) {
        throw TUsageError("--watch: the strip " + output_ +
                          " is one of the sources; name another file with -o");
      }
    }
    return RunWatch(sources, target, messages);
  }

  const TCompositionOutcome outcome = ComposeAndSave(sources, target, messages);
  for (const std::string& line : outcome.lines) std::cerr << line << '\n';
  return outcome.saved ? 0 : 1;
}

}  // namespace glyphstrip::cli
