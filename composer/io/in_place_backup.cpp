#include "composer/io/in_place_backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

namespace glyphstrip {
namespace {

// Copies `from` (from its start to its end) over the start of `to`, and
// gives the number of bytes copied in `copied`: 0 or an errno. Never
// through the save's write seam: putting old bytes back must not fail where
// a test makes the new ones fail.
int CopyWhole(int from, int to, off_t& copied) {
  copied = 0;
  for (;;) {
    off_t in = copied;
    off_t out = copied;
    const ssize_t n = ::copy_file_range(from, &in, to, &out, std::size_t{1} << 30, 0);
    if (n == 0) return 0;
    if (n > 0) {
      copied += n;
      continue;
    }
    if (errno == EINTR) continue;
    // File systems that cannot copy between files themselves.
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    break;
  }
  std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
  for (;;) {
    const ssize_t n = ::pread(from, buffer.data(), buffer.size(), copied);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w =
          ::pwrite(to, buffer.data() + done, static_cast<std::size_t>(n - done), copied + done);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return w < 0 ? errno : EIO;
      done += w;
    }
    copied += n;
  }
}

}  // namespace

TWriteGate::THeld::THeld(TWriteGate* gate) : gate_(gate) {
  if (gate_ == nullptr) return;
  std::unique_lock lock(gate_->mutex_);
  // Closed: the program is ending, and this write must not start.
  gate_->changed_.wait(lock, [this] { return !gate_->closed_; });
  ++gate_->writing_;
}

TWriteGate::THeld::~THeld() {
  if (gate_ == nullptr) return;
  {
    const std::lock_guard lock(gate_->mutex_);
    --gate_->writing_;
  }
  gate_->changed_.notify_all();
}

bool TWriteGate::Close(std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  closed_ = true;
  return changed_.wait_for(lock, wait, [this] { return writing_ == 0; });
}

TInPlaceBackup::TInPlaceBackup(int folder_fd) : folder_fd_(folder_fd) {}

void TInPlaceBackup::Adopt(int backup_fd, std::string name, const TEndingLock& lock) {
  backup_fd_ = backup_fd;
  backup_name_ = std::move(name);
  Arm(lock);
}

int TInPlaceBackup::Prepare() {
  off_t copied = 0;
  if (const int error = CopyWhole(target_fd_, backup_fd_, copied); error != 0) return error;
  {
    const TEndingLock lock;
    phase_ = TPhase::kWriting;
  }
  return ::ftruncate(target_fd_, 0) == 0 ? 0 : errno;
}

void TInPlaceBackup::Commit() {
  const TEndingLock lock;
  (void)::unlinkat(folder_fd_, backup_name_.c_str(), 0);
  phase_ = TPhase::kDone;
  Disarm(lock);
}

void TInPlaceBackup::Undo(bool writes_done) noexcept {
  if (phase_ == TPhase::kWriting) {
    off_t copied = 0;
    if (CopyWhole(backup_fd_, target_fd_, copied) != 0 || ::ftruncate(target_fd_, copied) != 0) {
      return;
    }
  }
  if (writes_done) (void)::unlinkat(folder_fd_, backup_name_.c_str(), 0);
}

void TInPlaceBackup::AtEnding() noexcept {
  // A write to a local file ends in far less; the program is to end within
  // a second whatever a write waits for.
  constexpr std::chrono::milliseconds kWritesInFlight{250};
  Undo(gate_.Close(kWritesInFlight));
}

TInPlaceBackup::~TInPlaceBackup() {
  {
    const TEndingLock lock;
    if (Armed(lock)) {
      // Every write has returned by now.
      Undo(true);
      Disarm(lock);
    }
  }
  if (backup_fd_ >= 0) ::close(backup_fd_);
  if (target_fd_ >= 0) ::close(target_fd_);
}

}  // namespace glyphstrip
