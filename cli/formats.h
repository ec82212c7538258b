// The image formats glyphstrip-cli reads and writes. Every command reads its
// sources and writes its strips through these functions, so that a format
// added here is what `compose`, `tree` and `--watch` all see.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "composer/base/tstringlist.h"
#include "composer/image/tbitmap.h"

namespace glyphstrip::cli {

enum class TStripFormat { kBmp, kPng };

// Whether this build writes strips in `format` (and, for PNG, reads PNG
// sources).
bool FormatAvailable(TStripFormat format);
// ".bmp" or ".png".
std::string_view Extension(TStripFormat format);
// The format a strip named `file_name` is written in.
TStripFormat FormatForOutputName(std::string_view file_name);

// Fills the empty `strip` from the named sources, as the window's button
// does.
void ComposeStrip(const TStringList& sources, TBitmap& strip);
// One source into `bitmap`, read as the composition reads it.
void LoadSource(const std::string& file_name, TBitmap& bitmap);

// The strip as a file, replacing `file_name` atomically.
void SaveStrip(const TBitmap& strip, const std::string& file_name, TStripFormat format);
// The same bytes to a stream; EWriteError when the stream fails.
void WriteStrip(const TBitmap& strip, std::ostream& out, TStripFormat format);

// The names state image `bmp_name` ("EMOTION_1_UP.bmp") may be read from in
// a folder, in order of preference: that name, and the same stem with ".png"
// when PNG sources are read.
std::vector<std::string> SourceNameCandidates(std::string_view bmp_name);
// The file in `folder` that state image `bmp_name` ("EMOTION_1_UP.bmp") is
// read from: the first candidate that exists, or the name itself when none
// does. Relative to the folder.
std::string StateSourceName(const std::filesystem::path& folder, std::string_view bmp_name);

}  // namespace glyphstrip::cli
