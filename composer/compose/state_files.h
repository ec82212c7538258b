// Where the state images of a glyph set are read from: each state's name
// with the first of the extensions the composition reads that exists, for
// the window, `compose` and `tree` alike.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace glyphstrip {

// The extensions a state image is looked for with, in order of preference.
// The composition tells each file's format by its bytes; the extension only
// orders the choice.
inline constexpr std::array<std::string_view, 3> kStateExtensions = {".bmp", ".png", ".svg"};

// What the set of `density` puts before a file's extension: "@Nx" for N of
// 2 or more, nothing for 1.
std::string DensitySuffix(int density);

// `name` ("EMOTION_1_UP.bmp") as the set of `density` names it: "@Nx"
// before the extension ("EMOTION_1_UP@2x.bmp") for N of 2 or more, the name
// itself for 1.
std::string DensityFileName(std::string_view name, int density);

// The names state image `bmp_name` ("EMOTION_1_UP.bmp") may be read from
// in the set of `density`, in order of preference: its stem with each of
// kStateExtensions.
std::vector<std::string> StateFileCandidates(std::string_view bmp_name, int density = 1);

// The first candidate that exists in `folder` (empty: the current
// directory; a link counts when what it leads to exists), relative to the
// folder; the ".bmp" name when none does, so that the failure to open it
// names the file the set is known by.
std::string FindStateFile(const std::filesystem::path& folder, std::string_view bmp_name,
                          int density = 1);

}  // namespace glyphstrip
