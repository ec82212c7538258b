// Writing over a regular file in place, for a file whose owner a new file
// could not be given: a hidden copy of its old bytes beside it until the new
// bytes are complete, put back on any failure and when a signal ends the
// program, so that the file keeps its owner and inode and is never lost.
// Only SIGKILL, a crash or a power cut part-way leave the backup behind.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "composer/io/ending_actions.h"

namespace glyphstrip {

// Lets writes through until an ending closes it: no write starts after, and
// the ending waits a while for those in flight.
class TWriteGate {
 public:
  class THeld {
   public:
    explicit THeld(TWriteGate* gate);  // null: no gate
    ~THeld();
    THeld(const THeld&) = delete;
    THeld& operator=(const THeld&) = delete;

   private:
    TWriteGate* gate_;
  };
  // True when no write is in flight any more, false when one still is
  // after `wait` (blocked on a file system that does not answer).
  bool Close(std::chrono::milliseconds wait);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int writing_ = 0;
  bool closed_ = false;
};

class TInPlaceBackup final : public TEndingAction {
 public:
  // `folder_fd` holds the target and stays open while this lives.
  explicit TInPlaceBackup(int folder_fd);
  // Puts the old bytes back unless committed, then removes the backup; a
  // backup that could not be put back stays, so the old bytes still exist.
  ~TInPlaceBackup();

  // The target, open for reading and writing; this closes it.
  void SetTarget(int target_fd) { target_fd_ = target_fd; }
  // The backup, created (and this armed) beside the target: `backup_fd`,
  // its `name` in the folder. Call under the lock that created it.
  void Adopt(int backup_fd, std::string name, const TEndingLock& lock);
  // Copies the old bytes into the backup, then empties the target for the
  // new bytes: from here on a failure puts the old ones back. 0 or an errno.
  int Prepare();
  // The new bytes are the file's; the backup goes.
  void Commit();

  TWriteGate& Gate() { return gate_; }
  void AtEnding() noexcept override;

 private:
  enum class TPhase { kCopying, kWriting, kDone };
  // Under the lock: the old bytes back, then the backup gone unless a
  // write may still land after them.
  void Undo(bool writes_done) noexcept;

  int folder_fd_;
  int target_fd_ = -1;
  int backup_fd_ = -1;
  std::string backup_name_;
  TPhase phase_ = TPhase::kCopying;
  TWriteGate gate_;
};

}  // namespace glyphstrip
