#include "composer/base/thread_budget.h"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace glyphstrip {
namespace {

// Threads the budget has free: the budget less the busy ones.
class TBudget {
 public:
  TBudget() : budget_(CoresAvailable()), free_(budget_ - 1) {}

  void Set(int threads) {
    const std::lock_guard lock(mutex_);
    free_ += threads - budget_;
    budget_ = threads;
  }
  int Budget() {
    const std::lock_guard lock(mutex_);
    return budget_;
  }
  // Up to `wanted`, as many as are free.
  int Take(int wanted) {
    const std::lock_guard lock(mutex_);
    const int taken = std::clamp(free_, 0, std::max(wanted, 0));
    free_ -= taken;
    return taken;
  }
  void Give(int threads) {
    const std::lock_guard lock(mutex_);
    free_ += threads;
  }

 private:
  std::mutex mutex_;
  int budget_;
  int free_;
};

TBudget& Budget() {
  static TBudget budget;
  return budget;
}

}  // namespace

int CoresAvailable() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return std::max(1, CPU_COUNT(&allowed));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void SetThreadBudget(int threads) {
  Budget().Set(std::max(threads, 1));
}

int ThreadBudget() {
  return Budget().Budget();
}

TWorkShare::TWorkShare(int wanted) : extra_(Budget().Take(wanted - 1)) {}

TWorkShare::~TWorkShare() {
  Budget().Give(extra_);
}

TBusyThread::TBusyThread() {
  // A pool no larger than the budget may take its place whatever is free.
  Budget().Give(-1);
}

TBusyThread::~TBusyThread() {
  Budget().Give(1);
}

TIdleThread::TIdleThread() {
  Budget().Give(1);
}

TIdleThread::~TIdleThread() {
  Budget().Give(-1);
}

void TWorkShare::Run(const std::function<void(int part, const std::stop_token& stop)>& part) const {
  RunParts(Parts(), part);
}

void RunParts(int parts, const std::function<void(int part, const std::stop_token& stop)>& part) {
  if (parts <= 1) {
    part(0, std::stop_token{});
    return;
  }
  std::stop_source stop;
  std::vector<std::exception_ptr> failures(static_cast<std::size_t>(parts));
  const auto run = [&](int i) {
    try {
      part(i, stop.get_token());
    } catch (...) {
      failures[static_cast<std::size_t>(i)] = std::current_exception();
      stop.request_stop();
    }
  };
  {
    std::vector<std::jthread> workers;
    try {
      workers.reserve(static_cast<std::size_t>(parts - 1));
      for (int i = 1; i < parts; ++i) workers.emplace_back([&run, i] { run(i); });
    } catch (...) {
      // Parts that wait for part 0 would otherwise wait for ever.
      stop.request_stop();
      throw;
    }
    run(0);
  }  // the workers are joined here
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace glyphstrip
