#include "cli/glyph_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"

namespace glyphstrip::cli {
namespace {

[[noreturn]] void CannotRead(const std::string& folder, int error) {
  throw EFOpenError(FOpenErrorMessage(ExpandFileName(folder), error));
}

// One folder's entries: the subfolders to visit and the names a set may be
// made of.
struct TEntries {
  std::vector<std::string> folders;
  std::vector<std::string> files;
  bool seen_before = false;
};

class TFolderReader {
 public:
  // Reads `folder` (EFOpenError when it cannot be); one already read by
  // another path (a bind mount, a root given twice) is seen before.
  TEntries Read(const std::string& folder) {
    TEntries entries;
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) CannotRead(folder, errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      const int error = errno;
      ::close(fd);
      CannotRead(folder, error);
    }
    if (!seen_.emplace(st.st_dev, st.st_ino).second) {
      ::close(fd);
      entries.seen_before = true;
      return entries;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
      const int error = errno;
      ::close(fd);
      CannotRead(folder, error);
    }
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (entry == nullptr) break;
      const char* name = entry->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      unsigned char type = entry->d_type;
      if (type == DT_UNKNOWN) {
        struct stat own {};
        const bool known = ::fstatat(fd, name, &own, AT_SYMLINK_NOFOLLOW) == 0;
        type = known && S_ISDIR(own.st_mode)   ? DT_DIR
               : known && S_ISLNK(own.st_mode) ? DT_LNK
                                               : DT_REG;
      }
      if (type == DT_DIR) {
        entries.folders.emplace_back(name);
      } else if (!SourceFileName(name)) {
        continue;  // no set is made of it
      } else if (type == DT_LNK && LeadsToFolder(fd, name)) {
        continue;  // neither a source nor followed
      } else {
        entries.files.emplace_back(name);
      }
    }
    const int error = errno;
    ::closedir(dir);
    if (error != 0) CannotRead(folder, error);
    std::sort(entries.folders.begin(), entries.folders.end());
    return entries;
  }

 private:
  static bool LeadsToFolder(int fd, const char* name) {
    struct stat st {};
    return ::fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
  }

  std::set<std::pair<dev_t, ino_t>> seen_;
};

// `path` (a root, or a folder under it) past the root and its slash.
std::string BelowRoot(const std::string& path, const std::string& root) {
  std::string below = path.substr(std::min(path.size(), root.size()));
  if (below.starts_with('/')) below.erase(0, 1);
  return below;
}

}  // namespace

std::vector<std::string> FileNamesIn(const std::string& folder) {
  TFolderReader reader;
  return reader.Read(folder).files;
}

std::vector<TGlyphFolder> FindGlyphFolders(const std::vector<std::string>& roots,
                                           const TSetNaming& naming, bool derive_disabled) {
  std::vector<TGlyphFolder> found;
  TFolderReader reader;
  // The folders of each level still to visit; `path` is the folder being
  // read, the levels' names joined.
  struct TLevel {
    std::vector<std::string> folders;
    std::size_t next = 0;
    std::size_t path_length = 0;
  };
  std::vector<TLevel> levels;
  for (const std::string& root : roots) {
    std::string path = root;
    // Reads the folder at `path`; its subfolders become the next level.
    const auto visit = [&] {
      TEntries entries;
      try {
        entries = reader.Read(path);
      } catch (const std::exception&) {
        found.push_back({path, BelowRoot(path, root), std::current_exception(), {}});
        return;
      }
      if (entries.seen_before) return;
      std::vector<TGlyphSet> sets = FindGlyphSets(entries.files, naming, derive_disabled);
      if (!sets.empty()) found.push_back({path, BelowRoot(path, root), nullptr, std::move(sets)});
      if (!entries.folders.empty()) {
        levels.push_back({std::move(entries.folders), 0, path.size()});
      }
    };
    visit();
    while (!levels.empty()) {
      TLevel& level = levels.back();
      if (level.next == level.folders.size()) {
        levels.pop_back();
        continue;
      }
      const std::string name = std::move(level.folders[level.next++]);
      path.resize(level.path_length);
      if (!path.empty() && !path.ends_with('/')) path += '/';
      path += name;
      visit();
    }
  }
  return found;
}

}  // namespace glyphstrip::cli
