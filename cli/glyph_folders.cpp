#include "cli/glyph_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/base/thread_budget.h"

namespace glyphstrip::cli {
namespace {

[[noreturn]] void CannotRead(const std::string& folder, int error) {
  throw EFOpenError(FOpenErrorMessage(ExpandFileName(folder), error));
}

// A folder open for reading, closed when this ends.
class TOpenFolder {
 public:
  explicit TOpenFolder(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) CannotRead(path, errno);
  }
  ~TOpenFolder() {
    if (dir_ != nullptr) {
      ::closedir(dir_);
    } else {
      ::close(fd_);
    }
  }
  TOpenFolder(const TOpenFolder&) = delete;
  TOpenFolder& operator=(const TOpenFolder&) = delete;

  int Fd() const { return fd_; }
  // Its entries; the folder stays open.
  DIR* Entries(const std::string& path) {
    dir_ = ::fdopendir(fd_);
    if (dir_ == nullptr) CannotRead(path, errno);
    return dir_;
  }

 private:
  int fd_;
  DIR* dir_ = nullptr;
};

bool LeadsToFolder(int fd, const char* name) {
  struct stat st {};
  return ::fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
}

// The subfolders (sorted by name, byte by byte) and the names a set may be
// made of, of an open folder.
struct TEntries {
  std::vector<std::string> folders;
  std::vector<std::string> files;
};

TEntries ReadEntries(TOpenFolder& folder, const std::string& path) {
  TEntries entries;
  DIR* dir = folder.Entries(path);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat own {};
      const bool known = ::fstatat(folder.Fd(), name, &own, AT_SYMLINK_NOFOLLOW) == 0;
      type = known && S_ISDIR(own.st_mode)   ? DT_DIR
             : known && S_ISLNK(own.st_mode) ? DT_LNK
                                             : DT_REG;
    }
    if (type == DT_DIR) {
      entries.folders.emplace_back(name);
    } else if (!SourceFileName(name)) {
      continue;  // no set is made of it
    } else if (type == DT_LNK && LeadsToFolder(folder.Fd(), name)) {
      continue;  // neither a source nor followed
    } else {
      entries.files.emplace_back(name);
    }
  }
  if (errno != 0) CannotRead(path, errno);
  std::sort(entries.folders.begin(), entries.folders.end());
  return entries;
}

// One folder of the walk: its name, what was found in it, and its
// subfolders once it has been read.
struct TNode {
  std::string name;  // a root's path as given
  TNode* parent = nullptr;
  const std::string* root = nullptr;
  std::vector<std::unique_ptr<TNode>> children;
  std::exception_ptr failure;
  std::vector<TGlyphSet> sets;
  std::string below_root;  // kept only where sets were found
};

// The path of `node`: its root's, then the names down to it.
std::string PathOf(const TNode& node) {
  std::vector<const TNode*> chain;
  for (const TNode* n = &node; n != nullptr; n = n->parent) chain.push_back(n);
  std::string path;
  for (auto n = chain.rbegin(); n != chain.rend(); ++n) {
    if (!path.empty() && !path.ends_with('/')) path += '/';
    path += (*n)->name;
  }
  return path;
}

// `path` past its root and the slash after it.
std::string BelowRoot(const std::string& path, const std::string& root) {
  std::string below = path.substr(std::min(path.size(), root.size()));
  if (below.starts_with('/')) below.erase(0, 1);
  return below;
}

// The folders still to read, taken by the threads of the walk: a thread
// that finds none waits while another may still add some.
class TWalk {
 public:
  TWalk(const TSetNaming& naming, bool derive_disabled, const TSetExamination& examine)
      : naming_(naming), derive_disabled_(derive_disabled), examine_(examine) {}

  void Add(TNode* node) {
    const std::lock_guard lock(mutex_);
    waiting_.push_back(node);
  }

  void Run(const std::stop_token& stop) {
    for (;;) {
      TNode* node = nullptr;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock,
                      [&] { return !waiting_.empty() || reading_ == 0 || stop.stop_requested(); });
        if (waiting_.empty() || stop.stop_requested()) {
          changed_.notify_all();
          return;
        }
        node = waiting_.front();
        waiting_.pop_front();
        ++reading_;
      }
      std::vector<TNode*> found;
      try {
        Read(*node, found);
      } catch (...) {
        // The walk's own failure (memory): the others stop too.
        const std::lock_guard lock(mutex_);
        --reading_;
        changed_.notify_all();
        throw;
      }
      {
        const std::lock_guard lock(mutex_);
        --reading_;
        // Depth first, nearly: the latest found first, so that the folders
        // waiting stay few.
        for (auto n = found.rbegin(); n != found.rend(); ++n) waiting_.push_front(*n);
      }
      changed_.notify_all();
    }
  }

 private:
  void Read(TNode& node, std::vector<TNode*>& found) {
    const std::string path = PathOf(node);
    try {
      TOpenFolder folder(path);
      struct stat st {};
      if (::fstat(folder.Fd(), &st) != 0) CannotRead(path, errno);
      // Bind mounts can make a folder its own descendant; its identity stops that.
      {
        const std::lock_guard lock(mutex_);
        if (!seen_.emplace(st.st_dev, st.st_ino).second) return;
      }
      TEntries entries = ReadEntries(folder, path);
      node.sets = FindGlyphSets(entries.files, naming_, derive_disabled_);
      if (!node.sets.empty()) {
        node.below_root = BelowRoot(path, *node.root);
        if (examine_) {
          const TGlyphFolder view{path, node.below_root, nullptr, {}};
          for (TGlyphSet& set : node.sets) examine_(folder.Fd(), view, set);
        }
      }
      for (std::string& name : entries.folders) {
        auto child = std::make_unique<TNode>();
        child->name = std::move(name);
        child->parent = &node;
        child->root = node.root;
        found.push_back(child.get());
        node.children.push_back(std::move(child));
      }
    } catch (const Exception&) {
      node.failure = std::current_exception();
    }
  }

  const TSetNaming& naming_;
  bool derive_disabled_;
  const TSetExamination& examine_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<TNode*> waiting_;
  int reading_ = 0;
  std::set<std::pair<dev_t, ino_t>> seen_;
};

}  // namespace

std::vector<std::string> FileNamesIn(const std::string& folder) {
  TOpenFolder open(folder);
  return ReadEntries(open, folder).files;
}

std::vector<TGlyphFolder> FindGlyphFolders(const std::vector<std::string>& roots,
                                           const TSetNaming& naming, bool derive_disabled,
                                           const TSetExamination& examine) {
  TWalk walk(naming, derive_disabled, examine);
  std::vector<std::unique_ptr<TNode>> tops;
  for (const std::string& root : roots) {
    auto node = std::make_unique<TNode>();
    node->name = root;
    node->root = &root;
    tops.push_back(std::move(node));
  }
  // The roots one after the other, so that a folder reached from two of
  // them counts under the first.
  for (const auto& top : tops) {
    walk.Add(top.get());
    // Reading folders waits on the system, not on a core: more threads
    // than cores would only take turns.
    const TWorkShare share(std::min(ThreadBudget(), CoresAvailable()));
    share.Run([&](int, const std::stop_token& stop) { walk.Run(stop); });
  }

  // Depth first in order, each folder's subfolders by name.
  std::vector<TGlyphFolder> found;
  std::vector<TNode*> pending;
  for (auto top = tops.rbegin(); top != tops.rend(); ++top) pending.push_back(top->get());
  while (!pending.empty()) {
    TNode* node = pending.back();
    pending.pop_back();
    if (node->failure || !node->sets.empty()) {
      const std::string path = PathOf(*node);
      found.push_back({path,
                       node->failure ? BelowRoot(path, *node->root) : std::move(node->below_root),
                       node->failure, std::move(node->sets)});
    }
    for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) {
      pending.push_back(child->get());
    }
  }
  return found;
}

}  // namespace glyphstrip::cli
