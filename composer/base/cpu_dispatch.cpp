/*
 * Tells ChooseKernel to take the portable form where no AVX2 kernels are built.
 */
#include "composer/base/cpu_dispatch.h"

namespace glyphstrip {

bool Avx2Available() {
#ifdef GLYPHSTRIP_AVX2_KERNELS
  static const bool available = __builtin_cpu_supports("avx2");
  return available;
#else
  return false;
#endif
}

}  // namespace glyphstrip
