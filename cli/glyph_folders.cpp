#include "cli/glyph_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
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
  ~TOpenFolder() { ::close(fd_); }
  TOpenFolder(const TOpenFolder&) = delete;
  TOpenFolder& operator=(const TOpenFolder&) = delete;

  int Fd() const { return fd_; }

 private:
  int fd_;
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

void TakeEntry(TOpenFolder& folder, const char* name, unsigned char type, TEntries& entries) {
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return;
  if (type == DT_UNKNOWN) {
    struct stat own {};
    const bool known = ::fstatat(folder.Fd(), name, &own, AT_SYMLINK_NOFOLLOW) == 0;
    type = known && S_ISDIR(own.st_mode) ? DT_DIR : known && S_ISLNK(own.st_mode) ? DT_LNK : DT_REG;
  }
  if (type == DT_DIR) {
    entries.folders.emplace_back(name);
  } else if (!SourceFileName(name)) {
    return;  // no set is made of it
  } else if (type == DT_LNK && LeadsToFolder(folder.Fd(), name)) {
    return;  // neither a source nor followed
  } else {
    entries.files.emplace_back(name);
  }
}

// Read with getdents64 itself: opendir's own checks of the descriptor would
// cost a folder three calls more, of the dozen the walk makes.
TEntries ReadEntries(TOpenFolder& folder, const std::string& path) {
  constexpr std::size_t kHeader = offsetof(struct dirent64, d_name);
  TEntries entries;
  alignas(struct dirent64) char buffer[32 * 1024];
  for (;;) {
    const ssize_t n = ::getdents64(folder.Fd(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) CannotRead(path, errno);
    if (n == 0) break;
    const auto size = static_cast<std::size_t>(n);
    for (std::size_t at = 0; at < size;) {
      // Each record: its inode, offset, length and type, then its name and
      // a NUL within its length.
      unsigned short length = 0;
      unsigned char type = DT_UNKNOWN;
      if (size - at < kHeader) CannotRead(path, EIO);
      std::memcpy(&length, buffer + at + offsetof(struct dirent64, d_reclen), sizeof length);
      std::memcpy(&type, buffer + at + offsetof(struct dirent64, d_type), sizeof type);
      if (length <= kHeader || length > size - at ||
          std::memchr(buffer + at + kHeader, '\0', length - kHeader) == nullptr) {
        CannotRead(path, EIO);
      }
      TakeEntry(folder, buffer + at + kHeader, type, entries);
      at += length;
    }
  }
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

constexpr int kWalkThreads = 8;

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
    std::vector<TNode*> found;
    std::unique_lock lock(mutex_);
    for (;;) {
      // Waits only while the others may still find folders.
      changed_.wait(lock,
                    [&] { return !waiting_.empty() || reading_ == 0 || stop.stop_requested(); });
      if (waiting_.empty() || stop.stop_requested()) {
        changed_.notify_all();
        return;
      }
      TNode* node = waiting_.front();
      waiting_.pop_front();
      ++reading_;
      lock.unlock();
      found.clear();
      try {
        Read(*node, found);
      } catch (...) {
        // The walk's own failure (memory): the others stop too.
        lock.lock();
        --reading_;
        changed_.notify_all();
        throw;
      }
      lock.lock();
      --reading_;
      // Depth first, nearly: the latest found first, so that the folders
      // waiting stay few. Those who wait are woken for new folders, or for
      // the end.
      for (auto n = found.rbegin(); n != found.rend(); ++n) waiting_.push_front(*n);
      if (!found.empty() || (reading_ == 0 && waiting_.empty())) changed_.notify_all();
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
        const std::lock_guard lock(seen_mutex_);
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
  std::mutex seen_mutex_;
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
    // Reading folders gains little past a few threads (the file system's
    // own locks, measured with bench/tree_compare.sh: 8 read a tree of 1000
    // sets as fast as 15, with less time spent).
    const TWorkShare share(std::min({ThreadBudget(), CoresAvailable(), kWalkThreads}));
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
