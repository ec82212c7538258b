// The save's write seam, set for one scope, and the failing disks the tests
// put behind it.
#pragma once

#include <cerrno>
#include <cstddef>
#include <utility>

#include "composer/io/atomic_file.h"

namespace glyphstrip::testkit {

class TWriteSeam {
 public:
  explicit TWriteSeam(TWriteFunction f) { SetWriteFunctionForTesting(std::move(f)); }
  ~TWriteSeam() { SetWriteFunctionForTesting({}); }
  TWriteSeam(const TWriteSeam&) = delete;
  TWriteSeam& operator=(const TWriteSeam&) = delete;
};

// A disk that takes `written_before` bytes, at most `largest_write` a call,
// and then fails every write with `error_code` (0: the write returns 0).
struct TWriteFault {
  std::size_t written_before = ~std::size_t{0};
  int error_code = ENOSPC;
  std::size_t largest_write = ~std::size_t{0};
};

// Puts `fault` behind every save for its scope and counts the writes tried.
class TFaultyDisk {
 public:
  explicit TFaultyDisk(const TWriteFault& fault);
  TFaultyDisk(const TFaultyDisk&) = delete;
  TFaultyDisk& operator=(const TFaultyDisk&) = delete;

  int Calls() const { return calls_; }

 private:
  TWriteFault fault_;
  std::size_t budget_;
  int calls_ = 0;
  TWriteSeam seam_;
};

}  // namespace glyphstrip::testkit
