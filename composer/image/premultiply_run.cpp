#include "composer/image/premultiply_run.h"

#include <cstddef>
#include <cstring>

#include "composer/image/pixel_ops.h"

#include "composer/base/cpu_dispatch.h"

#ifdef GLYPHSTRIP_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace glyphstrip {
namespace {

#ifdef GLYPHSTRIP_AVX2_KERNELS

// Four pixels in 16-bit lanes, premultiplied.
__attribute__((target("avx2"))) __m256i PremultiplyFour(__m128i four) {
  // Each 16-bit lane takes its pixel's fourth channel.
  const __m256i spread_alpha =
      _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7, 6,
                       7, 14, 15, 14, 15, 14, 15, 14, 15);
  const __m256i alpha_lanes = _mm256_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1);
  const __m256i x = _mm256_cvtepu8_epi16(four);
  __m256i t = _mm256_mullo_epi16(x, _mm256_shuffle_epi8(x, spread_alpha));
  t = _mm256_add_epi16(t, _mm256_set1_epi16(128));
  t = _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
  return _mm256_blendv_epi8(t, x, alpha_lanes);
}

// Eight pixels a register pair in 16-bit lanes, c·A + 128 < 2^16, with
// (t + (t >> 8)) >> 8 as in PremultiplyBgra. Eight opaque pixels are copied
// and eight clear ones give 0 without the arithmetic: a glyph is mostly
// those, and they cost a third as much.
__attribute__((target("avx2"))) void PremultiplyRunAvx2(const std::uint8_t* in, std::uint32_t* out,
                                                        int count) {
  const __m256i fourth_bytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i v =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * static_cast<std::size_t>(i)));
    __m256i result;
    if (_mm256_testc_si256(v, fourth_bytes)) {
      result = v;
    } else if (_mm256_testz_si256(v, fourth_bytes)) {
      result = _mm256_setzero_si256();
    } else {
      const __m256i low = PremultiplyFour(_mm256_castsi256_si128(v));
      const __m256i high = PremultiplyFour(_mm256_extracti128_si256(v, 1));
      // packus works within 128-bit halves; the permute puts pixels back in order.
      result = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), result);
  }
  for (; i < count; ++i) out[i] = PremultiplyBgra(Load32(in + 4 * static_cast<std::size_t>(i)));
}
constexpr auto kPremultiplyRunAvx2 = &PremultiplyRunAvx2;
#else
constexpr decltype(&PremultiplyRunPortable) kPremultiplyRunAvx2 = nullptr;
#endif

}  // namespace

using TU8x16 = std::uint8_t __attribute__((vector_size(16)));
using TU16x16 = std::uint16_t __attribute__((vector_size(32)));

void PremultiplyRunPortable(const std::uint8_t* in, std::uint32_t* out, int count) {
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    TU8x16 bytes;
    std::memcpy(&bytes, in + 4 * static_cast<std::size_t>(i), sizeof bytes);
    const TU16x16 x = __builtin_convertvector(bytes, TU16x16);
    const TU16x16 a =
        __builtin_shufflevector(x, x, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    TU16x16 t = x * a + 128;
    t = (t + (t >> 8)) >> 8;
    const TU16x16 alpha_lanes = {0, 0, 0, 0xFFFF, 0, 0, 0, 0xFFFF,
                                 0, 0, 0, 0xFFFF, 0, 0, 0, 0xFFFF};
    t = (t & ~alpha_lanes) | (x & alpha_lanes);
    const TU8x16 result = __builtin_convertvector(t, TU8x16);
    std::memcpy(out + i, &result, sizeof result);
  }
  for (; i < count; ++i) out[i] = PremultiplyBgra(Load32(in + 4 * static_cast<std::size_t>(i)));
}

void PremultiplyRun(const std::uint8_t* in, std::uint32_t* out, int count) {
  static const auto run = ChooseKernel(kPremultiplyRunAvx2, &PremultiplyRunPortable);
  run(in, out, count);
}

}  // namespace glyphstrip
