#include "composer/image/unpremultiply_row.h"

#include <array>
#include <cstring>

#include "composer/base/cpu_dispatch.h"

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
using TU32x8 = std::uint32_t __attribute__((vector_size(32)));
using TI32x8 = std::int32_t __attribute__((vector_size(32)));
using TF32x8 = float __attribute__((vector_size(32)));

// Eight pixels at a time in single precision: c·255/A rounded half up is
// ⌊(255·c + ⌊A/2⌋) / A⌋; the quotient times a rounded reciprocal is within
// 2^-15 of the true one, which is an integer or at least 1/255 below the
// next, so adding 2^-10 and truncating gives it exactly up to 256, and the
// saturation covers what lies above. The table is kept for processors
// without AVX2.
__attribute__((target("avx2"))) void UnpremultiplyRowAvx2(const std::uint8_t* in,
                                                          std::uint8_t* out_row,
                                                          std::size_t pixels) {
  const __m256i fourth_bytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  std::size_t i = 0;
  for (; i + 8 <= pixels; i += 8, in += 32, out_row += 32) {
    TU32x8 v;
    std::memcpy(&v, in, sizeof v);
    // Opaque and clear runs, most of a glyph, come out as they are and as 0.
    const auto raw = reinterpret_cast<__m256i>(v);
    if (_mm256_testc_si256(raw, fourth_bytes)) {
      std::memcpy(out_row, in, sizeof v);
      continue;
    }
    if (_mm256_testz_si256(raw, fourth_bytes)) {
      std::memset(out_row, 0, sizeof v);
      continue;
    }
    const TU32x8 a = v >> 24;
    const TI32x8 nonzero = reinterpret_cast<TI32x8>(a != 0);
    const TF32x8 fa = __builtin_convertvector(reinterpret_cast<TI32x8>(a), TF32x8);
    // A = 0 divides by 1 and is masked to 0 below.
    const TF32x8 reciprocal = 1.0f / (fa + __builtin_convertvector(~nonzero & 1, TF32x8));
    const TF32x8 half = __builtin_convertvector(reinterpret_cast<TI32x8>(a >> 1), TF32x8);
    TU32x8 out = v & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
      const TU32x8 c = (v >> shift) & 0xFFu;
      const TF32x8 n = __builtin_convertvector(reinterpret_cast<TI32x8>(c), TF32x8) * 255.0f + half;
      TI32x8 q = __builtin_convertvector(n * reciprocal + 1.0f / 1024, TI32x8);
      q = q > 255 ? 255 : q;
      out |= reinterpret_cast<TU32x8>(q & nonzero) << shift;
    }
    std::memcpy(out_row, &out, sizeof out);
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
