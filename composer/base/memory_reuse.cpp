#include "composer/base/memory_reuse.h"

#include <malloc.h>

namespace glyphstrip {

void KeepFreedMemoryForReuse() {
  // Setting either value also ends glibc's own adjusting of both.
  constexpr int kMapThreshold = 4 << 20;
  // What the heap may keep free at its top: a few cells' and saves' worth.
  constexpr int kTrimThreshold = 32 << 20;
  (void)mallopt(M_MMAP_THRESHOLD, kMapThreshold);
  (void)mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}

}  // namespace glyphstrip
