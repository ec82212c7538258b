/*
 * Resolves a path to its folder with stat, and enters a folder with chdir.
 */
#include "ui/vcl/current_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"

namespace glyphstrip {

std::optional<std::string> FolderOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  if (S_ISDIR(info.st_mode)) return path;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare name such as "a.bmp" has no parent part, so its folder is the current one.
  return parent.empty() ? std::string(".") : parent.string();
}

void EnterFolder(const std::string& folder) {
  if (::chdir(folder.c_str()) != 0) {
    // Saved first, as building the message may overwrite errno.
    const int error = errno;
    throw EFOpenError(FOpenErrorMessage(ExpandFileName(folder), error));
  }
}

}  // namespace glyphstrip
