/*
 * Measures how far the live heap rises during a scope and aborts when the rise exceeds what that
 * scope may use. The hooks keep a running total and its peak in two atomics shared by the whole
 * process, so allocations of other threads count too. A TMemoryBound notes the total at its start,
 * lowers the peak to it, and compares the two when it is destroyed.
 */
#include "fuzz/memory_bound.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

// The sanitizer runtime's allocation hooks and sizes, where there is one.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, std::size_t),
                                              void (*)(const volatile void*)) __attribute__((weak));
std::size_t __sanitizer_get_allocated_size(const volatile void*) __attribute__((weak));
}

namespace glyphstrip::fuzz {
namespace {

// Heap bytes live, counted through the hooks, and the most seen since the
// innermost TMemoryBound began.
std::atomic<std::int64_t> heap_live{0};
std::atomic<std::int64_t> heap_peak{0};

void OnMalloc(const volatile void*, std::size_t size) {
  const std::int64_t now = heap_live += static_cast<std::int64_t>(size);
  std::int64_t peak = heap_peak.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
  // has stored one at least as high.
  while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
  }
}

void OnFree(const volatile void* p) {
  if (p != nullptr) heap_live -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(p));
}

bool HeapCounted() {
  // Without a sanitizer runtime the weak symbols are null, so their addresses are tested before
  // the call; the static keeps the hooks from being installed twice.
  static const bool counted = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                              __sanitizer_get_allocated_size != nullptr &&
                              __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
  return counted;
}

}  // namespace

void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

TMemoryBound::TMemoryBound(std::uint64_t images, const char* what) : images_(images), what_(what) {
  if (!HeapCounted()) return;
  start_ = heap_live.load();
  heap_peak = start_;
}

TMemoryBound::~TMemoryBound() {
  if (!HeapCounted()) return;
  const std::int64_t added = heap_peak.load() - start_;
  // The sign is tested before the cast, which would turn a negative difference into a huge one.
  if (added > 0 && static_cast<std::uint64_t>(added) > images_ + kMemorySlack) {
    std::fprintf(stderr, "%s: %lld heap bytes for %llu bytes of images\n", what_,
                 static_cast<long long>(added), static_cast<unsigned long long>(images_));
    Fail("memory rule");
  }
}

}  // namespace glyphstrip::fuzz
