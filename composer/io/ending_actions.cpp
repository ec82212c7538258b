#include "composer/io/ending_actions.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace glyphstrip {
namespace {

// Never destroyed: the ending thread may still lock it while the program
// runs its exit handlers.
std::mutex& ListMutex() {
  static std::mutex& mutex = *new std::mutex;
  return mutex;
}

// The armed actions, newest first.
TEndingAction* first_armed = nullptr;

}  // namespace

TEndingLock::TEndingLock() : lock_(ListMutex()) {}

void TEndingAction::Arm(const TEndingLock&) {
  if (armed_) return;
  next_ = std::exchange(first_armed, this);
  if (next_ != nullptr) next_->previous_ = this;
  previous_ = nullptr;
  armed_ = true;
}

void TEndingAction::Disarm(const TEndingLock&) {
  if (!armed_) return;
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
  ListMutex().lock();
  for (TEndingAction* action = first_armed; action != nullptr;) {
    TEndingAction* const next = action->next_;
    action->AtEnding();
    action = next;
  }
}

}  // namespace glyphstrip
