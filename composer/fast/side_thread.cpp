#include "composer/fast/side_thread.h"

#include <pthread.h>
#include <sched.h>

#include <exception>
#include <system_error>

namespace glyphstrip {
namespace {

struct TStart {
  const std::function<void()>* work;
  std::exception_ptr failure;
  cpu_set_t allowed;
  bool restore = false;
};

void* Run(void* argument) {
  auto* start = static_cast<TStart*>(argument);
  // Running elsewhere now, the thread may go anywhere it was allowed to.
  if (start->restore) sched_setaffinity(0, sizeof start->allowed, &start->allowed);
  try {
    (*start->work)();
  } catch (...) {
    start->failure = std::current_exception();
  }
  return nullptr;
}

}  // namespace

bool SecondCoreAvailable() {
  static const bool available = [] {
    cpu_set_t allowed;
    return sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) >= 2;
  }();
  return available;
}

// A new thread is put on its creator's core while every other core looks
// idle but taken (so it goes on these virtual machines, for the few
// milliseconds a split copy lasts), and the two halves would take turns on
// one core. Starting it where the creator is not makes them run side by
// side: a 16 MiB strip's composition and save went 20.5 -> 17.5 ms.
void RunSideBySide(const std::function<void()>& here, const std::function<void()>& there) {
  TStart start;
  start.work = &there;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (sched_getaffinity(0, sizeof start.allowed, &start.allowed) == 0) {
    cpu_set_t others = start.allowed;
    const int current = sched_getcpu();
    if (current >= 0 && current < CPU_SETSIZE) CPU_CLR(current, &others);
    start.restore =
        CPU_COUNT(&others) > 0 && pthread_attr_setaffinity_np(&attr, sizeof others, &others) == 0;
  }
  pthread_t thread{};
  const int error = pthread_create(&thread, &attr, Run, &start);
  pthread_attr_destroy(&attr);
  if (error != 0) throw std::system_error(error, std::generic_category(), "pthread_create");
  std::exception_ptr failure;
  try {
    here();
  } catch (...) {
    failure = std::current_exception();
  }
  pthread_join(thread, nullptr);
  if (failure) std::rethrow_exception(failure);
  if (start.failure) std::rethrow_exception(start.failure);
}

}  // namespace glyphstrip
