// The image formats glyphstrip-cli reads and writes. Every command reads its
// sources and writes its strips through these functions, so that a format
// added here is what `compose`, `tree`, `--watch` and `info` all see.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "composer/compose/composition.h"

namespace glyphstrip::cli {

enum class TImageFormat { kBmp, kPng };

// ".bmp" or ".png".
std::string_view Extension(TImageFormat format);
// The format --format names: "bmp" or "png", in any case.
std::optional<TImageFormat> FormatNamed(std::string_view name);
// The format a strip named `file_name` is written in: PNG when the name
// ends in ".png" (any case), else BMP.
TImageFormat FormatForOutputName(std::string_view file_name);

// The strip of `composition` as a file, replacing `file_name` atomically.
void SaveStrip(const TComposition& composition, const std::string& file_name, TImageFormat format);
// The same bytes to a stream; EWriteError when the stream fails.
void WriteStrip(const TComposition& composition, std::ostream& out, TImageFormat format);

}  // namespace glyphstrip::cli
