// The memory rule as the harness holds every mode to it, under a sanitizer:
// the heap one load, composition or save adds at its peak stays within the
// images it makes or reads (the strip's and the largest source's decoded
// bytes) and kMemorySlack. Without a sanitizer's allocation hooks nothing is
// counted and every bound holds.
#pragma once

#include <cstdint>

namespace glyphstrip::fuzz {

// What the memory rule allows beyond the images themselves.
inline constexpr std::uint64_t kMemorySlack = std::uint64_t{64} << 20;

// A broken invariant is a finding: prints `what` and aborts, so that
// libFuzzer keeps the input.
[[noreturn]] void Fail(const char* what);
inline void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

// The rule over one scope. Images of 4 MiB or more are mapped rather than
// allocated and are not counted; the harness keeps its images far below
// that.
class TMemoryBound {
 public:
  TMemoryBound(std::uint64_t images, const char* what);
  ~TMemoryBound();
  TMemoryBound(const TMemoryBound&) = delete;
  TMemoryBound& operator=(const TMemoryBound&) = delete;

 private:
  std::uint64_t images_;
  const char* what_;
  std::int64_t start_ = 0;
};

}  // namespace glyphstrip::fuzz
