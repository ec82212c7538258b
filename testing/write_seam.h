// The save's write seam, set for one scope.
#pragma once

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

}  // namespace glyphstrip::testkit
