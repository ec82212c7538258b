// What `info` reports of a PNG file.
#pragma once

#include <string>

#include "composer/png/png_reader.h"

namespace glyphstrip::cli {

// "FILE: WxH pf32bit, PNG colour type 6, 8-bit, not interlaced"
std::string PngHumanLine(const std::string& file, const TPngImage& png);
// {"file":…, "format":"png", "width":…, "height":…, "pixel_format":…,
//  "bit_depth":…, "color_type":…, "interlaced":…}
std::string PngJsonLine(const std::string& file, const TPngImage& png);

}  // namespace glyphstrip::cli
