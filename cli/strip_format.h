// The file format `compose` writes the strip in: BMP, or PNG when asked for by
// --format or by an output name ending in ".png" (any case).
#pragma once

#include <string>

#include "composer/image/tbitmap.h"

namespace glyphstrip::cli {

enum class TStripFormat { kBmp, kPng };

// `requested` is --format's value ("bmp", "png", any case), empty when not
// given: then the output's name decides.
TStripFormat StripFormatFor(const std::string& output, const std::string& requested);

// Saves the strip as `output` in `format`, atomically, with the BMP save's
// errors.
void SaveStrip(const TBitmap& strip, const std::string& output, TStripFormat format);

}  // namespace glyphstrip::cli
