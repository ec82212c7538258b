#include "composer/io/ending_actions.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <utility>

namespace glyphstrip {
namespace {

// Held shared by TEndingLock scopes and for good by the ending, which is
// preferred: once it waits no new scope begins, so a busy tree of saves
// cannot put it off. Both locks are set up at compile time and never torn
// down: taking one allocates nothing (a refused allocation must not come
// between a file's creation and its arming), and the ending thread may
// still take them while the program runs its exit handlers.
pthread_rwlock_t gate = PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP;
// The list's links, changed by scopes that run side by side.
pthread_mutex_t links = PTHREAD_MUTEX_INITIALIZER;

class TLinksLock {
 public:
  TLinksLock() { pthread_mutex_lock(&links); }
  ~TLinksLock() { pthread_mutex_unlock(&links); }
  TLinksLock(const TLinksLock&) = delete;
  TLinksLock& operator=(const TLinksLock&) = delete;
};

// The armed actions, newest first.
TEndingAction* first_armed = nullptr;

}  // namespace

TEndingLock::TEndingLock() {
  pthread_rwlock_rdlock(&gate);
}

TEndingLock::~TEndingLock() {
  pthread_rwlock_unlock(&gate);
}

void TEndingAction::Arm(const TEndingLock&) {
  if (armed_) return;
  const TLinksLock lock;
  next_ = std::exchange(first_armed, this);
  if (next_ != nullptr) next_->previous_ = this;
  previous_ = nullptr;
  armed_ = true;
}

void TEndingAction::Disarm(const TEndingLock&) {
  if (!armed_) return;
  const TLinksLock lock;
  if (previous_ != nullptr) {
    previous_->next_ = next_;
  } else {
    first_armed = next_;
  }
  if (next_ != nullptr) next_->previous_ = previous_;
  previous_ = next_ = nullptr;
  armed_ = false;
}

TEndingAction::~TEndingAction() {
  // Only the owner arms and disarms, so it may look without the lock.
  if (!armed_) return;
  const TEndingLock lock;
  Disarm(lock);
}

void TRemoveOnEnding::Set(int folder_fd, std::string name) {
  folder_fd_ = folder_fd;
  name_ = std::move(name);
}

void TRemoveOnEnding::AtEnding() noexcept {
  (void)::unlinkat(folder_fd_, name_.c_str(), 0);
}

void RunEndingActions() noexcept {
  // No scope is held from here on, so no link changes.
  pthread_rwlock_wrlock(&gate);
  for (TEndingAction* action = first_armed; action != nullptr;) {
    TEndingAction* const next = action->next_;
    action->AtEnding();
    action = next;
  }
}

}  // namespace glyphstrip
