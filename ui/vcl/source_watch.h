// Changes to a set of files in the current folder, told to the event loop
// once a burst of them has settled: inotify read through a socket notifier,
// so that nothing waits beside the event loop.
#pragma once

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace glyphstrip {

class TSourceWatch {
 public:
  // A change is told once none has followed it for kQuietMs, and at the
  // latest kLatestMs after the first of its burst: an editor's save (a
  // file written beside and renamed over, or written in place) is one
  // change, and a burst of saves gives one call.
  static constexpr int kQuietMs = 40;
  static constexpr int kLatestMs = 150;

  // `names` are the file names that count, in whichever folder is watched;
  // `changed` runs on the event loop. Nothing is watched before Watch().
  // EOSError when the system gives no watch at all.
  TSourceWatch(std::vector<std::string> names, std::function<void()> changed);
  ~TSourceWatch();
  TSourceWatch(const TSourceWatch&) = delete;
  TSourceWatch& operator=(const TSourceWatch&) = delete;

  // Watches the current folder from now on, the folder itself wherever it
  // is later moved: a file of the names created, written and closed,
  // removed, or renamed to or from one counts. Where a name is a symbolic
  // link, the folder it leads to is watched for the file it leads to as
  // well, since an editor saves there; call again to follow a link led
  // elsewhere. Watches taken before and no longer needed are given up.
  // EFOpenError, naming the folder, when it cannot be watched; what was
  // watched before is then still watched.
  void Watch();

 private:
  void Read();
  // A change that counts: the burst's timer is started or pushed back.
  void Noted();
  int Add(const std::string& folder, const std::string& name,
          std::map<int, std::set<std::string>>& names) const;

  int fd_ = -1;
  std::vector<std::string> sources_;
  std::function<void()> changed_;
  std::map<int, std::set<std::string>> watched_;  // watch → the names it counts
  QSocketNotifier notifier_;
  QTimer settle_;
  QElapsedTimer burst_;  // since the first change of the burst
};

}  // namespace glyphstrip
