#include "cli/watch.h"

#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>

#include "cli/quoting.h"
#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/io/ending_signals.h"

namespace glyphstrip::cli {
namespace {

using TClock = std::chrono::steady_clock;

[[noreturn]] void SystemFailed(int error_code) {
  throw EOSError(OSErrorMessage(error_code), error_code);
}

class TFd {
 public:
  explicit TFd(int fd) : fd_(fd) {}
  ~TFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// The folders that hold the sources, watched for the sources' names: a
// file replaced by a rename or written anew shows there, where a watch on
// the file itself would lose it. The folder above each is watched for that
// folder's name, so that one removed and made anew is seen. A source that
// is a symbolic link is watched where the link leads as well, since its
// file is written there. The folder the program runs in is watched from
// the one above it too: relative names are found there, and one removed and
// made anew under its name is gone into again.
class TSourceWatch {
 public:
  explicit TSourceWatch(const std::vector<std::string>& paths)
      : fd_(Open()), paths_(paths), home_(HomeFolder()) {
    for (const std::string& path : paths_) {
      if (const int error = Watch(path); error != 0) {
        const std::filesystem::path p(path);
        const std::string folder = p.has_parent_path() ? p.parent_path().string() : ".";
        throw EFOpenError(FOpenErrorMessage(QuotedName(ExpandFileName(folder)), error));
      }
    }
  }
  int Fd() const { return fd_.Get(); }

  // Takes the watches again: a folder removed or moved away loses its
  // watch, and one made again in its place, or a link led elsewhere, is
  // watched from now on. A folder still missing is what the composition
  // that follows reports, and the nearest folder above it that exists is
  // watched for it.
  void Renew() {
    ReturnHome();
    for (const std::string& path : paths_) (void)Watch(path);
  }

  // Reads what is waiting; true when a source changed.
  bool SourceChanged() {
    alignas(inotify_event) std::array<char, 64 * 1024> buffer;
    bool changed = false;
    for (;;) {
      const ssize_t n = ::read(fd_.Get(), buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return changed;
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        changed = changed || Concerns(*event);
        // The folder is gone, and its watch with it.
        if (event->mask & IN_IGNORED) names_.erase(event->wd);
      }
    }
  }

 private:
  static int Open() {
    const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0) SystemFailed(errno);
    return fd;
  }

  // Watches the folder of `path`, the folder above it, and, when the path
  // leads through a link, the folder of the file it leads to; the error of
  // the first, or 0.
  int Watch(const std::string& path) {
    const std::filesystem::path p(path);
    const std::filesystem::path folder = FolderOf(p);
    const int error = WatchFolder(folder, p.filename());
    WatchAbove(folder);
    std::error_code ec;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(p, ec);
    if (!ec && resolved.has_parent_path()) {
      (void)WatchFolder(resolved.parent_path(), resolved.filename());
    }
    return error;
  }

  static std::filesystem::path HomeFolder() {
    std::error_code ec;
    std::filesystem::path home = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path() : home;
  }

  // When the folder the program runs in was removed, or another put in its
  // place, and a folder is there under its name again: that one, and its
  // name watched in the folder above.
  void ReturnHome() {
    if (home_.empty() || home_ == home_.root_path()) return;
    struct stat here {};
    struct stat there {};
    if (::stat(home_.c_str(), &there) == 0 && S_ISDIR(there.st_mode) &&
        (::stat(".", &here) != 0 || here.st_nlink == 0 || here.st_ino != there.st_ino ||
         here.st_dev != there.st_dev)) {
      (void)::chdir(home_.c_str());
    }
    (void)WatchFolder(home_.parent_path(), home_.filename());
  }

  static std::filesystem::path FolderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : ".";
  }

  // Watches the folder above `folder` for its name, or when that is gone
  // too, the nearest one above that exists for the name of the next one
  // down. Nothing above the current folder, or the root.
  void WatchAbove(std::filesystem::path folder) {
    while (folder != "." && folder != ".." && folder != folder.root_path()) {
      const std::filesystem::path above = FolderOf(folder);
      if (WatchFolder(above, folder.filename()) == 0) return;
      folder = above;
    }
  }

  int WatchFolder(const std::filesystem::path& folder, const std::filesystem::path& name) {
    constexpr std::uint32_t kChanges = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM |
                                       IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
    const int wd = ::inotify_add_watch(fd_.Get(), folder.c_str(), kChanges | IN_ONLYDIR);
    if (wd < 0) return errno;
    names_[wd].insert(name.string());
    return 0;
  }

  bool Concerns(const inotify_event& event) const {
    // Lost events, or the folder itself gone or moved: compose to find out.
    if (event.mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF)) return true;
    if (event.len == 0) return false;
    const auto folder = names_.find(event.wd);
    return folder != names_.end() && folder->second.contains(event.name);
  }

  TFd fd_;
  std::vector<std::string> paths_;
  std::filesystem::path home_;  // absolute; empty when unknown
  std::map<int, std::set<std::string>> names_;
};

enum class TWake { kChange, kStop };

// Waits for a source to change, then lets kWatchSettleMs pass so that the
// rest of a burst of changes is taken in with it.
TWake WaitForChange(TEndingSignalMessages& stop, TSourceWatch& watch) {
  std::array<pollfd, 2> fds = {pollfd{stop.Fd(), POLLIN, 0}, pollfd{watch.Fd(), POLLIN, 0}};
  bool changed = false;
  TClock::time_point settled{};
  for (;;) {
    int timeout = -1;
    if (changed) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(settled - TClock::now()).count();
      if (left <= 0) return TWake::kChange;
      timeout = static_cast<int>(left);
    }
    const int ready = ::poll(fds.data(), fds.size(), timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      SystemFailed(errno);
    }
    if (fds[0].revents != 0 && stop.Take() != 0) return TWake::kStop;
    if (fds[1].revents != 0 && watch.SourceChanged() && !changed) {
      changed = true;
      settled = TClock::now() + std::chrono::milliseconds(kWatchSettleMs);
    }
  }
}

}  // namespace

int RunWatch(const std::function<TSourceSet()>& sources, const std::vector<std::string>& watched,
             const TStripTarget& target, const TMessages& messages) {
  // A stop that comes during a composition waits for it, within the time
  // the waiting thread allows (a save blocked on a FIFO nobody reads ends
  // the program by the signal instead).
  TEndingSignalMessages stop({SIGINT, SIGTERM, SIGHUP});
  TSourceWatch watch(watched);
  do {
    // Before the composition, so that no change after it goes unseen.
    watch.Renew();
    const TCompositionOutcome outcome = ComposeAndSave(sources(), target, messages);
    for (const std::string& line : outcome.lines) std::cerr << line << '\n';
    std::cerr.flush();
    if (outcome.saved) std::cout << "composed " << QuotedName(target.file) << '\n';
    if (!std::cout.flush()) throw EWriteError(std::string(SWriteError));
  } while (WaitForChange(stop, watch) == TWake::kChange);
  return 0;
}

}  // namespace glyphstrip::cli
