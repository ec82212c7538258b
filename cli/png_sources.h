// Sources of `compose` that may be PNG files as well as BMP files, each told
// by its first bytes, never by its name.
#pragma once

#include <string>
#include <vector>

#include "composer/image/tbitmap.h"

namespace glyphstrip::cli {

// Loads the named file into `work` as a source of the composition: a PNG is
// decoded and installed as LoadFromFile installs a bitmap (premultiplied at
// once while the alpha mode is afDefined); anything else is LoadFromFile's.
void LoadSourceFile(const std::string& file_name, TBitmap& work);

// Whether any of the named files begins with the PNG signature.
bool AnyPngSource(const std::vector<std::string>& file_names);

// The composition of the named sources through one work bitmap, each loaded
// by LoadSourceFile.
void ComposeSourceFiles(const std::vector<std::string>& file_names, TBitmap& strip);

}  // namespace glyphstrip::cli
