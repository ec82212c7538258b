// The one rule for kernels that have an AVX2 form beside their portable one:
// the AVX2 form is built where the compiler can target it and run where the
// processor has it, chosen once per kernel.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#define GLYPHSTRIP_AVX2_KERNELS 1
#endif

namespace glyphstrip {

// Whether this processor runs AVX2 instructions (read once).
bool Avx2Available();

// `avx2` where it was built (not null) and the processor runs it, else
// `portable`.
template <typename Kernel>
Kernel ChooseKernel(Kernel avx2, Kernel portable) {
  return avx2 != nullptr && Avx2Available() ? avx2 : portable;
}

}  // namespace glyphstrip
