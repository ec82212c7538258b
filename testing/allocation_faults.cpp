/*
 * Replaces the global operator new and delete so that a test can make chosen allocations fail. The
 * forms of new go through Allocate, which asks ShouldFail before reaching the C heap; the throwing
 * forms turn its null into std::bad_alloc and the nothrow forms return it. A test arms a fault,
 * runs the code under test, then calls StopFailingAllocations to disarm it and learn whether it
 * struck. The settings are shared by all threads.
 */
#include "testing/allocation_faults.h"

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace glyphstrip::testkit {
namespace {

constexpr long kNever = -1;
// Allocations still to let through before the one that fails, or kNever when disarmed.
std::atomic<long> countdown{kNever};
std::atomic<std::size_t> size_limit{std::numeric_limits<std::size_t>::max()};
std::atomic<bool> failed{false};

bool ShouldFail(std::size_t size) {
  // A request refused for its size does not use up the countdown, and the limit stays armed for
  // later ones.
  if (size >= size_limit.load(std::memory_order_relaxed)) {
    failed = true;
    return true;
  }
  if (countdown.load(std::memory_order_relaxed) == kNever) return false;
  // fetch_sub returns the value before the subtraction: with 2 skipped, successive calls see 2, 1
  // and 0, and the third fails.
  if (countdown.fetch_sub(1) == 0) {
    countdown = kNever;
    failed = true;
    return true;
  }
  return false;
}

void* Allocate(std::size_t size, std::size_t alignment) {
  if (ShouldFail(size)) return nullptr;
  // operator new must return a non-null pointer even for zero bytes, which malloc(0) does not
  // promise.
  if (size == 0) size = 1;
  // The plain forms pass an alignment of 0 and end here, since malloc already aligns for
  // max_align_t.
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  void* p = nullptr;
  return ::posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
  void* p = Allocate(size, alignment);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

// With `skipped` 0 the very next allocation fails. The flag is cleared before arming, so that a
// fault striking at once is not lost.
void FailOneAllocation(long skipped) {
  failed = false;
  countdown = skipped;
}

// The limit is inclusive: 4096 refuses 4096 bytes and more but lets 4095 through.
void FailAllocationsOf(std::size_t bytes) {
  failed = false;
  size_limit = bytes;
}

bool StopFailingAllocations() {
  countdown = kNever;
  size_limit = std::numeric_limits<std::size_t>::max();
  return failed.exchange(false);
}

}  // namespace glyphstrip::testkit

using glyphstrip::testkit::Allocate;
using glyphstrip::testkit::AllocateOrThrow;

void* operator new(std::size_t size) {
  return AllocateOrThrow(size, 0);
}
void* operator new[](std::size_t size) {
  return AllocateOrThrow(size, 0);
}
void* operator new(std::size_t size, std::align_val_t a) {
  return AllocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return AllocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(a));
}
// Memory from malloc and from posix_memalign is released alike by free, so the deletes ignore size
// and alignment.
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
