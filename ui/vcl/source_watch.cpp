#include "ui/vcl/source_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"

namespace glyphstrip {
namespace {

// A file made, or written and closed, removed, or renamed to or from a
// name. An editor's save ends in one of them whichever way it writes.
constexpr std::uint32_t kChanges =
    IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

int OpenInotify() {
  const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    throw EOSError(OSErrorMessage(error), error);
  }
  return fd;
}

}  // namespace

TSourceWatch::TSourceWatch(std::vector<std::string> names, std::function<void()> changed)
    : fd_(OpenInotify()),
      sources_(std::move(names)),
      changed_(std::move(changed)),
      notifier_(fd_, QSocketNotifier::Read) {
  QObject::connect(&notifier_, &QSocketNotifier::activated, [this] { Read(); });
  settle_.setSingleShot(true);
  QObject::connect(&settle_, &QTimer::timeout, [this] { changed_(); });
}

TSourceWatch::~TSourceWatch() {
  notifier_.setEnabled(false);
  ::close(fd_);
}

int TSourceWatch::Add(const std::string& folder, const std::string& name,
                      std::map<int, std::set<std::string>>& names) const {
  // The same folder gives the same watch, whatever path leads to it.
  const int wd = ::inotify_add_watch(fd_, folder.c_str(), kChanges);
  if (wd < 0) return errno;
  names[wd].insert(name);
  return 0;
}

void TSourceWatch::Watch() {
  namespace fs = std::filesystem;
  std::map<int, std::set<std::string>> names;
  for (const std::string& name : sources_) {
    if (const int error = Add(".", name, names); error != 0) {
      throw EFOpenError(FOpenErrorMessage(ExpandFileName("."), error));
    }
  }
  for (const std::string& name : sources_) {
    std::error_code ec;
    if (!fs::is_symlink(name, ec)) continue;
    const fs::path target = fs::weakly_canonical(name, ec);
    // A link whose folder is missing or closed is read as it is; only its
    // own name's changes are seen.
    if (!ec && target.has_parent_path()) {
      (void)Add(target.parent_path().string(), target.filename().string(), names);
    }
  }
  for (const auto& [wd, unused] : watched_) {
    if (!names.contains(wd)) ::inotify_rm_watch(fd_, wd);
  }
  watched_ = std::move(names);
}

void TSourceWatch::Read() {
  alignas(inotify_event) std::array<char, 16 * 1024> buffer;
  bool counts = false;
  for (;;) {
    const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (at > n) break;
      // Changes were lost: one of them may have been a source's.
      if (event->mask & IN_Q_OVERFLOW) counts = true;
      const auto folder = watched_.find(event->wd);
      if (folder == watched_.end()) continue;
      if (event->mask & IN_IGNORED) {
        watched_.erase(folder);
      } else if (event->len > 0 && folder->second.contains(event->name)) {
        counts = true;
      }
    }
  }
  if (counts) Noted();
}

void TSourceWatch::Noted() {
  if (!settle_.isActive()) burst_.start();
  const qint64 left = kLatestMs - burst_.elapsed();
  settle_.start(static_cast<int>(std::clamp<qint64>(left, 0, kQuietMs)));
}

}  // namespace glyphstrip
