#include "cli/composition.h"

#include <cstdint>
#include <filesystem>
#include <iostream>

#include "cli/image_size.h"
#include "composer/base/errors.h"
#include "composer/base/string_table.h"

namespace glyphstrip::cli {
namespace {

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder.empty() ? name : (std::filesystem::path(folder) / name).string();
}

// The source the failed composition stopped at: it reads them in order, so
// the first that fails to load. -1 when all load now (the failure was not a
// source's, or the file has changed since).
int FailingSource(const std::vector<std::string>& paths) {
  for (std::size_t i = 0; i < paths.size(); ++i) {
    TBitmap probe;
    try {
      LoadSource(paths[i], probe);
    } catch (const std::exception&) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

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

void Warn(const TBitmap& strip, const TSourceSet& sources, const std::vector<std::string>& paths,
          TLines& lines) {
  if (sources.names.empty()) return;
  if (strip.Empty()) {
    lines.Warning(sources.names[0], kEmptyFirstSource);
    return;
  }
  const int cell_width = strip.Width() / static_cast<int>(sources.names.size());
  const int height = strip.Height();
  // The strip's bottom-left pixel is the first source's. Premultiplied, a
  // clear pixel is black, and the buttons key out their bottom-left colour.
  const std::uint8_t* bottom_left = strip.ScanLine(height - 1);
  if (strip.AlphaFormat() != afIgnored && bottom_left[3] == 0) {
    lines.Warning(sources.names[0], kTransparentCorner);
  }
  const TImageSize cell{cell_width, height};
  for (std::size_t i = 1; i < paths.size(); ++i) {
    const std::optional<TImageSize> size = ReadImageSize(paths[i]);
    if (!size || *size == cell) continue;
    lines.Warning(sources.names[i], kScaledSource,
                  {std::to_string(size->width), std::to_string(size->height),
                   std::to_string(cell.width), std::to_string(cell.height)});
  }
}

void Save(const TBitmap& strip, const TSourceSet& sources, const TStripTarget& target) {
  if (!target.standard_output) {
    SaveStrip(strip, InFolder(sources.folder, target.file), target.format);
    return;
  }
  WriteStrip(strip, std::cout, target.format);
  if (!std::cout.flush()) throw EWriteError(std::string(SWriteError));
}

}  // namespace

TCompositionOutcome ComposeAndSave(const TSourceSet& sources, const TStripTarget& target,
                                   const TMessages& messages) {
  TCompositionOutcome outcome;
  TLines lines(sources.folder, messages, outcome.lines);
  std::vector<std::string> paths;
  TStringList list;
  for (const std::string& name : sources.names) {
    paths.push_back(InFolder(sources.folder, name));
    list.Add(paths.back());
  }

  TBitmap strip;
  try {
    ComposeStrip(list, strip);
  } catch (const std::exception& failure) {
    const int failing = NamesItsFile(failure) ? -1 : FailingSource(paths);
    lines.Failure(failing < 0 ? "" : sources.names[static_cast<std::size_t>(failing)], failure);
    return outcome;
  }
  if (!messages.Quiet()) Warn(strip, sources, paths, lines);
  try {
    Save(strip, sources, target);
  } catch (const std::exception& failure) {
    lines.Failure(target.standard_output ? "" : target.file, failure);
    return outcome;
  }
  outcome.saved = true;
  return outcome;
}

}  // namespace glyphstrip::cli
