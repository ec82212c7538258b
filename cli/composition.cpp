#include "cli/composition.h"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/compose/composition.h"

namespace glyphstrip::cli {
namespace {

class TLines {
 public:
  TLines(const std::string& folder, const TMessages& messages, std::vector<std::string>& lines)
      : folder_(folder), messages_(messages), lines_(lines) {}

  // `place` is left out when the message names its file itself.
  void Failure(const std::string& place, const std::exception& failure) {
    if (dynamic_cast<const EAbort*>(&failure) != nullptr) return;
    const std::string text = messages_.Text(failure);
    lines_.push_back(MessageLine({folder_, NamesItsFile(failure) ? "" : place}, text));
  }
  void Warning(const std::string& place, const TCliText& text,
               const std::vector<std::string>& args = {}) {
    if (messages_.Quiet()) return;
    lines_.push_back(MessageLine({folder_, place}, messages_.Warning(text, args)));
  }

 private:
  const std::string& folder_;
  const TMessages& messages_;
  std::vector<std::string>& lines_;
};

// The source a failure concerns, by the composition's report; empty when it
// was not a source's.
std::string FailedSource(const TSourceSet& sources, const TCompositionReport& report) {
  const int failed = report.failed_source;
  return failed >= 0 && static_cast<std::size_t>(failed) < sources.names.size()
             ? sources.names[static_cast<std::size_t>(failed)]
             : std::string();
}

// What looks wrong in the strip, in cell order; the pixels the buttons key
// out are known once the strip has been written.
void Warn(const TComposition& composition, const TCompositionReport& report,
          const TSourceSet& sources, TLines& lines) {
  if (sources.names.empty()) return;
  if (composition.Width() == 0 || composition.Height() == 0) {
    lines.Warning(sources.names[0], kEmptyFirstSource);
    return;
  }
  // The strip's bottom-left pixel is the first source's. Premultiplied, a
  // clear pixel is black, and the buttons key out their bottom-left colour:
  // that matters where black pixels show.
  if (composition.KeysOutVisiblePixels()) lines.Warning(sources.names[0], kTransparentCorner);
  for (std::size_t i = 0; i < report.sources.size(); ++i) {
    const TSourceReport& source = report.sources[i];
    if (source.pixels_cut_short) lines.Warning(sources.names[i], kPixelsCutShort);
    if (i == 0 || (source.width == report.cell_width && source.height == report.cell_height)) {
      continue;
    }
    lines.Warning(sources.names[i], kScaledSource,
                  {std::to_string(source.width), std::to_string(source.height),
                   std::to_string(report.cell_width), std::to_string(report.cell_height)});
  }
}

void Save(const TComposition& composition, const TSourceSet& sources, const TStripTarget& target) {
  if (!target.standard_output) {
    const std::filesystem::path file = sources.folder.empty()
                                           ? std::filesystem::path(target.file)
                                           : std::filesystem::path(sources.folder) / target.file;
    SaveStrip(composition, file.string(), target.format);
    return;
  }
  WriteStrip(composition, std::cout, target.format);
  if (!std::cout.flush()) throw EWriteError(std::string(SWriteError));
}

}  // namespace

std::vector<std::string> TSourceSet::Paths() const {
  std::vector<std::string> paths;
  for (const std::string& name : names) {
    paths.push_back(folder.empty() ? name : (std::filesystem::path(folder) / name).string());
  }
  return paths;
}

TCompositionOutcome ComposeAndSave(const TSourceSet& sources, const TStripTarget& target,
                                   const TMessages& messages) {
  TCompositionOutcome outcome;
  TLines lines(sources.folder, messages, outcome.lines);
  TStringList list;
  for (const std::string& path : sources.Paths()) list.Add(path);

  TCompositionReport report;
  std::optional<TComposition> composition;
  try {
    composition.emplace(list, report);
  } catch (const std::exception& failure) {
    lines.Failure(FailedSource(sources, report), failure);
    return outcome;
  }
  try {
    Save(*composition, sources, target);
  } catch (const std::exception& failure) {
    // A source that fails to be read while the strip is written is named as
    // one that fails to open; anything else is the output's.
    const std::string source = FailedSource(sources, report);
    lines.Failure(!source.empty() ? source : target.standard_output ? "" : target.file, failure);
    return outcome;
  }
  if (!messages.Quiet()) Warn(*composition, report, sources, lines);
  outcome.saved = true;
  return outcome;
}

}  // namespace glyphstrip::cli
