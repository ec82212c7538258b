/*
 * Turns a state image's name into the names it may have on disk and finds the first that exists.
 * The list and the search both build names through Candidate in kStateExtensions order, so they
 * agree.
 */
#include "composer/compose/state_files.h"

#include <sys/stat.h>

namespace glyphstrip {
namespace {

std::string_view Stem(std::string_view name) {
  return name.substr(0, name.rfind('.'));
}

// State image `bmp_name` with `extension` at `density`.
std::string Candidate(std::string_view bmp_name, std::string_view extension, int density) {
  return DensityFileName(std::string(Stem(bmp_name)) + std::string(extension), density);
}

}  // namespace

std::string DensitySuffix(int density) {
  return density > 1 ? "@" + std::to_string(density) + "x" : std::string();
}

std::string DensityFileName(std::string_view name, int density) {
  if (density < 2) return std::string(name);
  const std::size_t dot = name.rfind('.');
  const std::string_view stem = name.substr(0, dot);
  // Without a dot, substr(0, npos) has kept the whole name as stem, so "a" at 2 gives "a@2x".
  const std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot);
  return std::string(stem) + DensitySuffix(density) + std::string(extension);
}

std::vector<std::string> StateFileCandidates(std::string_view bmp_name, int density) {
  std::vector<std::string> names;
  for (const std::string_view extension : kStateExtensions) {
    names.push_back(Candidate(bmp_name, extension, density));
  }
  return names;
}

std::string FindStateFile(const std::filesystem::path& folder, std::string_view bmp_name,
                          int density) {
  // Every press looks its four states up: a stat a name, as far as the
  // first that exists, and no path parsed.
  const std::string prefix = folder.empty() ? std::string() : (folder / "").native();
  for (const std::string_view extension : kStateExtensions) {
    std::string name = Candidate(bmp_name, extension, density);
    struct stat st {};
    // Any stat error moves on to the next extension; the name returned leaves out the folder.
    if (::stat((prefix + name).c_str(), &st) == 0) return name;
  }
  return Candidate(bmp_name, kStateExtensions.front(), density);
}

}  // namespace glyphstrip
