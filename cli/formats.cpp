#include "cli/formats.h"

#include <ostream>
#include <system_error>

#include "composer/compose.h"

namespace glyphstrip::cli {

bool FormatAvailable(TStripFormat format) {
  return format == TStripFormat::kBmp;
}

std::string_view Extension(TStripFormat format) {
  return format == TStripFormat::kPng ? ".png" : ".bmp";
}

TStripFormat FormatForOutputName(std::string_view) {
  return TStripFormat::kBmp;
}

void ComposeStrip(const TStringList& sources, TBitmap& strip) {
  ComposeGlyphStrip(sources, strip);
}

void LoadSource(const std::string& file_name, TBitmap& bitmap) {
  bitmap.LoadFromFile(file_name);
}

void SaveStrip(const TBitmap& strip, const std::string& file_name, TStripFormat) {
  strip.SaveToFile(file_name);
}

void WriteStrip(const TBitmap& strip, std::ostream& out, TStripFormat) {
  strip.SaveToStream(out);
}

std::vector<std::string> SourceNameCandidates(std::string_view bmp_name) {
  std::vector<std::string> names = {std::string(bmp_name)};
  if (FormatAvailable(TStripFormat::kPng)) {
    const std::string_view stem = bmp_name.substr(0, bmp_name.rfind('.'));
    names.push_back(std::string(stem) + std::string(Extension(TStripFormat::kPng)));
  }
  return names;
}

std::string StateSourceName(const std::filesystem::path& folder, std::string_view bmp_name) {
  const std::vector<std::string> names = SourceNameCandidates(bmp_name);
  if (names.size() > 1) {
    for (const std::string& name : names) {
      std::error_code ec;
      if (std::filesystem::exists(folder / name, ec)) return name;
    }
  }
  return names.front();
}

}  // namespace glyphstrip::cli
