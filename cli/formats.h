// The image formats glyphstrip-cli reads and writes. Every command reads its
// sources and writes its strips through these functions, so that a format
// added here is what `compose`, `tree`, `--watch` and `info` all see.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "composer/base/tstringlist.h"
#include "composer/image/tbitmap.h"
#include "composer/io/source_file.h"
#include "composer/png/png_reader.h"

namespace glyphstrip::cli {

enum class TImageFormat { kBmp, kPng };

// ".bmp" or ".png".
std::string_view Extension(TImageFormat format);
// The format --format names: "bmp" or "png", in any case.
std::optional<TImageFormat> FormatNamed(std::string_view name);
// The format a strip named `file_name` is written in: PNG when the name
// ends in ".png" (any case), else BMP.
TImageFormat FormatForOutputName(std::string_view file_name);

// The format a source is read in, told by its first bytes `head` (the PNG
// signature), never by its name. Anything else, a file that cannot be
// opened included, is read as BMP, whose reader then says what is wrong.
TImageFormat SourceFormat(std::span<const std::uint8_t> head);

// What a source's file held besides its image.
struct TSourceFacts {
  TImageFormat format = TImageFormat::kBmp;
  TPngHeader png;  // for a PNG
};

// One source into `bitmap`, read as the composition reads it: a PNG is
// decoded and installed as LoadFromFile installs a BMP file's image (the
// alpha mode kept, premultiplied at once while afDefined). The file is
// opened once.
TSourceFacts LoadSource(const std::string& file_name, TBitmap& bitmap);
// The same from `source`, the file `file_name` opened ahead.
TSourceFacts LoadSource(const TOpenedSource& source, const std::string& file_name, TBitmap& bitmap);

// Fills the empty `strip` from the named sources, as the window's button
// does: sources that are all BMP files through the streamed composition,
// any other set through the work bitmap, each source loaded by LoadSource.
// Each file is opened once.
void ComposeStrip(const TStringList& sources, TBitmap& strip);

// The strip as a file, replacing `file_name` atomically.
void SaveStrip(const TBitmap& strip, const std::string& file_name, TImageFormat format);
// The same bytes to a stream; EWriteError when the stream fails.
void WriteStrip(const TBitmap& strip, std::ostream& out, TImageFormat format);

// The names state image `bmp_name` ("EMOTION_1_UP.bmp") may be read from in
// a folder, in order of preference: that name, and the same stem with
// ".png".
std::vector<std::string> SourceNameCandidates(std::string_view bmp_name);
// The file in `folder` that state image `bmp_name` ("EMOTION_1_UP.bmp") is
// read from: the first candidate that exists, or the name itself when none
// does. Relative to the folder.
std::string StateSourceName(const std::filesystem::path& folder, std::string_view bmp_name);

}  // namespace glyphstrip::cli
