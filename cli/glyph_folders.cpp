#include "cli/glyph_folders.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <utility>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"

namespace glyphstrip::cli {
namespace {

namespace fs = std::filesystem;

class TWalk {
 public:
  TWalk(const std::vector<std::string>& markers, std::vector<TGlyphFolder>& found)
      : markers_(markers), found_(found) {}

  void Folder(const std::string& path) {
    // Bind mounts can make a folder its own descendant; its identity stops that.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !seen_.emplace(st.st_dev, st.st_ino).second) return;

    std::error_code ec;
    fs::directory_iterator entries(path, ec);
    bool holds = false;
    std::vector<std::string> folders;
    for (; !ec && entries != fs::directory_iterator(); entries.increment(ec)) {
      const fs::directory_entry& entry = *entries;
      const std::string name = entry.path().filename().string();
      std::error_code type_ec;
      if (entry.symlink_status(type_ec).type() == fs::file_type::directory) {
        folders.push_back(name);
      } else if (!holds && std::find(markers_.begin(), markers_.end(), name) != markers_.end()) {
        holds = !entry.is_directory(type_ec);
      }
    }
    if (ec) {
      found_.push_back({path, std::make_exception_ptr(EFOpenError(
                                  FOpenErrorMessage(ExpandFileName(path), ec.value())))});
      return;
    }
    if (holds) found_.push_back({path, nullptr});
    std::sort(folders.begin(), folders.end());
    for (const std::string& name : folders) Folder((fs::path(path) / name).string());
  }

 private:
  const std::vector<std::string>& markers_;
  std::vector<TGlyphFolder>& found_;
  std::set<std::pair<dev_t, ino_t>> seen_;
};

}  // namespace

std::vector<TGlyphFolder> FindGlyphFolders(const std::vector<std::string>& roots,
                                           const std::vector<std::string>& markers) {
  std::vector<TGlyphFolder> found;
  TWalk walk(markers, found);
  for (const std::string& root : roots) walk.Folder(root);
  return found;
}

}  // namespace glyphstrip::cli
