#include "cli/png_sources.h"

#include <algorithm>

#include "composer/compose.h"
#include "composer/png/png_reader.h"

namespace glyphstrip::cli {

void LoadSourceFile(const std::string& file_name, TBitmap& work) {
  if (IsPngFile(file_name)) {
    work.LoadFromImage(ReadPngFile(file_name).image);
  } else {
    work.LoadFromFile(file_name);
  }
}

bool AnyPngSource(const std::vector<std::string>& file_names) {
  return std::any_of(file_names.begin(), file_names.end(), IsPngFile);
}

void ComposeSourceFiles(const std::vector<std::string>& file_names, TBitmap& strip) {
  ComposeGlyphStrip(
      static_cast<int>(file_names.size()),
      [&file_names](int i, TBitmap& work) {
        // A failed load ends the composition and its work bitmap, so the
        // previous source need not outlive it: letting it go first holds one
        // decoded source at a time, never two.
        work.SetImage(nullptr);
        LoadSourceFile(file_names[static_cast<std::size_t>(i)], work);
      },
      strip);
}

}  // namespace glyphstrip::cli
