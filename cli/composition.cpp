#include "cli/composition.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>

#include "cli/quoting.h"
#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/compose/composition.h"
#include "composer/compose/derived_disabled_source.h"
#include "composer/compose/open_source.h"

namespace glyphstrip::cli {
namespace {

class TLines {
 public:
  TLines(const std::string& folder, const TMessages& messages, std::vector<std::string>& lines)
      : folder_(folder), messages_(messages), lines_(lines) {}

  // `place` is left out when the message names its file itself, by
  // `path`'s full path.
  void Failure(const std::string& place, const std::string& path, const std::exception& failure) {
    if (dynamic_cast<const EAbort*>(&failure) != nullptr) return;
    const std::string text = WithNameQuoted(messages_.Text(failure), ExpandFileName(path));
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

// The size of the first source of the same set at density 1, when it can be
// opened: its own composition, not this one, reports what is wrong with it.
std::optional<std::pair<std::int32_t, std::int32_t>> OneXCell(const TSourceSet& sources) {
  if (sources.one_x_first.empty()) return std::nullopt;
  const std::string path =
      sources.folder.empty()
          ? sources.one_x_first
          : (std::filesystem::path(sources.folder) / sources.one_x_first).string();
  try {
    const std::unique_ptr<TSource> source = OpenSource(path, 1);
    return std::pair(source->Facts().width, source->Facts().height);
  } catch (const std::exception&) {
    return std::nullopt;
  }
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
  if (const auto one_x = OneXCell(sources)) {
    const int n = sources.density;
    const auto [width, height] = *one_x;
    if (report.cell_width != std::int64_t{n} * width ||
        report.cell_height != std::int64_t{n} * height) {
      lines.Warning(sources.names[0], kDensityCell,
                    {std::to_string(report.cell_width), std::to_string(report.cell_height),
                     std::to_string(n), std::to_string(width), std::to_string(height)});
    }
  }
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

std::string StripPath(const TSourceSet& sources, const TStripTarget& target) {
  return sources.folder.empty() ? target.file
                                : (std::filesystem::path(sources.folder) / target.file).string();
}

void Save(const TComposition& composition, const TSourceSet& sources, const TStripTarget& target) {
  if (!target.standard_output) {
    SaveStrip(composition, StripPath(sources, target), target.format);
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

std::vector<std::string> TSourceSet::FilePaths() const {
  std::vector<std::string> paths = Paths();
  if (derived_disabled && paths.size() > 1) paths.erase(paths.begin() + 1);
  return paths;
}

TCompositionOutcome ComposeAndSave(const TSourceSet& sources, const TStripTarget& target,
                                   const TMessages& messages,
                                   const std::function<void(const TSource&)>& first_opened) {
  TCompositionOutcome outcome;
  TLines lines(sources.folder, messages, outcome.lines);
  const std::vector<std::string> paths = sources.Paths();
  std::vector<TCellSource> cells;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    TCellSource cell{path, {}};
    if (i == 1 && sources.derived_disabled) {
      cell.open = [&path](int density) {
        return std::make_unique<TDerivedDisabledSource>(OpenSource(path, density));
      };
    } else if (i == 0 && first_opened) {
      cell.open = [&path, &first_opened](int density) {
        std::unique_ptr<TSource> source = OpenSource(path, density);
        first_opened(*source);
        return source;
      };
    }
    cells.push_back(std::move(cell));
  }

  TCompositionReport report;
  std::optional<TComposition> composition;
  const auto path_of = [&](const std::string& source) {
    const auto at = std::find(sources.names.begin(), sources.names.end(), source);
    return at == sources.names.end() ? source
                                     : paths[static_cast<std::size_t>(at - sources.names.begin())];
  };
  try {
    composition.emplace(cells, report, sources.density);
  } catch (const std::exception& failure) {
    const std::string source = FailedSource(sources, report);
    lines.Failure(source, path_of(source), failure);
    return outcome;
  }
  try {
    Save(*composition, sources, target);
  } catch (const std::exception& failure) {
    // A source that fails to be read while the strip is written is named as
    // one that fails to open; anything else is the output's.
    const std::string source = FailedSource(sources, report);
    if (!source.empty()) {
      lines.Failure(source, path_of(source), failure);
    } else if (target.standard_output) {
      lines.Failure("", "", failure);
    } else {
      lines.Failure(target.file, StripPath(sources, target), failure);
    }
    return outcome;
  }
  if (!messages.Quiet()) Warn(*composition, report, sources, lines);
  outcome.saved = true;
  return outcome;
}

}  // namespace glyphstrip::cli
