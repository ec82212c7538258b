// What must be undone when a signal ends the program part-way through a save:
// a temporary file removed, a file written in place given its old bytes back.
// The thread that ends the program locks the list for good and runs every
// action armed at that moment; nothing runs inside a signal handler.
#pragma once

#include <string>

namespace glyphstrip {

// Keeps the ending from running the armed actions for its scope, so that a
// file and its action come and go in one step (create and arm, rename and
// disarm). Any number of threads hold one at once: a scope shuts out only
// the ending, never another save (a rename over a file may wait for the
// disk to discard the old one's blocks). An ending waits for every scope
// held and lets no new one begin: keep the scope to a few system calls on
// a local file, and never open one inside another.
class TEndingLock {
 public:
  TEndingLock();
  ~TEndingLock();
  TEndingLock(const TEndingLock&) = delete;
  TEndingLock& operator=(const TEndingLock&) = delete;
};

class TEndingAction {
 public:
  TEndingAction() = default;
  TEndingAction(const TEndingAction&) = delete;
  TEndingAction& operator=(const TEndingAction&) = delete;

  // Any number may be armed at once.
  void Arm(const TEndingLock&);
  void Disarm(const TEndingLock&);
  bool Armed(const TEndingLock&) const { return armed_; }

  // Runs on the ending thread with the list locked; the program ends once
  // every armed action has run. Other threads go on meanwhile, except where
  // they wait for the list.
  virtual void AtEnding() noexcept = 0;

 protected:
  // Disarms, so that the list never holds an action that is gone: outside
  // a TEndingLock scope when still armed.
  ~TEndingAction();

 private:
  friend void RunEndingActions() noexcept;

  TEndingAction* previous_ = nullptr;
  TEndingAction* next_ = nullptr;
  bool armed_ = false;
};

// Removes a file by its name in a folder held open, so that a folder renamed
// meanwhile loses the file too.
class TRemoveOnEnding final : public TEndingAction {
 public:
  // Call before arming; `folder_fd` stays open while armed.
  void Set(int folder_fd, std::string name);
  const std::string& Name() const { return name_; }
  void AtEnding() noexcept override;

 private:
  int folder_fd_ = -1;
  std::string name_;
};

// The ending thread's part: locks the list, never to unlock it, and runs
// every armed action.
void RunEndingActions() noexcept;

}  // namespace glyphstrip
