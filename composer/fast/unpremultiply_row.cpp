#include "composer/fast/unpremultiply_row.h"

#include <array>
#include <cstring>

#include "composer/fast/cpu_dispatch.h"

#ifdef GLYPHSTRIP_AVX2_KERNELS
#include <immintrin.h>
#endif

#include "composer/image/pixel_ops.h"

namespace glyphstrip {
namespace {

// c' for every (alpha, colour) pair, so the save costs one lookup a channel.
const std::array<std::uint8_t, 256 * 256>& UnpremultiplyTable() {
  static const auto table = [] {
    std::array<std::uint8_t, 256 * 256> t{};
    for (std::uint32_t a = 0; a < 256; ++a) {
      for (std::uint32_t c = 0; c < 256; ++c) t[a * 256 + c] = Unpremultiply(c, a);
    }
    return t;
  }();
  return table;
}

#ifdef GLYPHSTRIP_AVX2_KERNELS
// c·255/A rounded half up is ⌊(255·c + ⌊A/2⌋) / A⌋, worked in single
// precision as c·(255/A) + (⌊A/2⌋/A + 2^-10) with one fused rounding: the
// factors are within 2^-22 of their values, so the sum is within 2^-13 of
// the quotient plus 2^-10; the quotient is an integer or at least 1/254
// below the next, so truncating gives it exactly up to 256, and the packs'
// saturation covers what lies above. A = 0 takes factors of 0. The table is
// kept for processors without AVX2.
__attribute__((target("avx2,fma"))) __m256i UnpremultiplyChannel(__m256i c, __m256 scale,
                                                                 __m256 offset) {
  return _mm256_cvttps_epi32(_mm256_fmadd_ps(_mm256_cvtepi32_ps(c), scale, offset));
}

// Eight pixels at a time, each channel in 32-bit lanes.
__attribute__((target("avx2,fma"))) void UnpremultiplyRowAvx2(const std::uint8_t* in,
                                                              std::uint8_t* out_row,
                                                              std::size_t pixels) {
  const __m256i fourth_bytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  // Byte 1 and byte 2 of each pixel, alone in its 32-bit lane.
  const __m256i green =
      _mm256_setr_epi8(1, -1, -1, -1, 5, -1, -1, -1, 9, -1, -1, -1, 13, -1, -1, -1, 1, -1, -1, -1,
                       5, -1, -1, -1, 9, -1, -1, -1, 13, -1, -1, -1);
  const __m256i red =
      _mm256_setr_epi8(2, -1, -1, -1, 6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1, 2, -1, -1, -1,
                       6, -1, -1, -1, 10, -1, -1, -1, 14, -1, -1, -1);
  // The packs leave each half's four pixels channel by channel; this puts
  // every pixel's four bytes together again.
  const __m256i by_pixel = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0,
                                            4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  std::size_t i = 0;
  for (; i + 8 <= pixels; i += 8, in += 32, out_row += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    // Opaque and clear runs, most of a glyph, come out as they are and as 0.
    if (_mm256_testc_si256(v, fourth_bytes)) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out_row), v);
      continue;
    }
    if (_mm256_testz_si256(v, fourth_bytes)) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out_row), _mm256_setzero_si256());
      continue;
    }
    const __m256i a = _mm256_srli_epi32(v, 24);
    const __m256 nonzero = _mm256_castsi256_ps(_mm256_cmpgt_epi32(a, _mm256_setzero_si256()));
    const __m256 reciprocal = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_cvtepi32_ps(a));
    const __m256 scale = _mm256_and_ps(_mm256_mul_ps(reciprocal, _mm256_set1_ps(255.0f)), nonzero);
    const __m256 offset = _mm256_and_ps(_mm256_fmadd_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(a, 1)),
                                                        reciprocal, _mm256_set1_ps(1.0f / 1024)),
                                        nonzero);
    const __m256i b =
        UnpremultiplyChannel(_mm256_and_si256(v, _mm256_set1_epi32(0xFF)), scale, offset);
    const __m256i g = UnpremultiplyChannel(_mm256_shuffle_epi8(v, green), scale, offset);
    const __m256i r = UnpremultiplyChannel(_mm256_shuffle_epi8(v, red), scale, offset);
    const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(b, g), _mm256_packs_epi32(r, a));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out_row), _mm256_shuffle_epi8(packed, by_pixel));
  }
  // The few pixels left over are not worth the table's making.
  for (; i < pixels; ++i, in += 4, out_row += 4) {
    std::memcpy(out_row, in, 4);
    UnpremultiplyPixel(out_row);
  }
}
constexpr auto kUnpremultiplyRowAvx2 = &UnpremultiplyRowAvx2;
#else
constexpr decltype(&UnpremultiplyRowPortable) kUnpremultiplyRowAvx2 = nullptr;
#endif

}  // namespace

void UnpremultiplyRowPortable(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) {
  const auto& table = UnpremultiplyTable();
  for (std::size_t i = 0; i < pixels; ++i, in += 4, out += 4) {
    const std::uint8_t* column = &table[std::size_t{in[3]} * 256];
    out[0] = column[in[0]];
    out[1] = column[in[1]];
    out[2] = column[in[2]];
    out[3] = in[3];
  }
}

void UnpremultiplyRow(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels) {
  static const auto run = ChooseKernel(kUnpremultiplyRowAvx2, &UnpremultiplyRowPortable);
  run(in, out, pixels);
}

}  // namespace glyphstrip
