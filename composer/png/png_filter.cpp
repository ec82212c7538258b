/*
 * Picks a PNG filter for one row of 4-byte pixels and writes the type byte, then the filtered
 * bytes. Each row is passed over twice: the first pass sums the magnitudes each candidate filter
 * would leave, Choose takes the type from those sums, and the second pass filters again with that
 * type alone. The work is done sixteen bytes at a time where SSE2 is present and bytewise
 * elsewhere. Both paths must agree byte for byte, or the same image would compress differently
 * from one build to another.
 */
#include "composer/png/png_filter.h"

#include <cstdlib>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace glyphstrip {
namespace {

constexpr std::size_t kPixelBytes = 4;

// These values go into the stream as the row's type byte, so they are fixed by the PNG format.
// Type 3, Average, is never tried.
enum : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kPaeth = 4 };

// |v| of a filtered byte read as signed.
unsigned Magnitude(std::uint8_t v) {
  // 255 stands for −1 and gives 1; 128 gives 128, the largest result.
  return v < 128 ? v : 256u - v;
}

std::uint8_t Paeth(int a, int b, int c) {
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  // The order of the tests settles ties as PNG requires: a, then b, then c. With a = 10, b = 20, c
  // = 15, pa and pb are 5 and pc is 0, so c is returned.
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

std::uint8_t Filtered(std::uint8_t type, const std::uint8_t* row, const std::uint8_t* prior,
                      std::size_t i) {
  // The first pixel has no left neighbour, so a and c count as zero there. Neighbours are raw
  // bytes, never filtered ones.
  const int a = i >= kPixelBytes ? row[i - kPixelBytes] : 0;
  const int b = prior[i];
  const int c = i >= kPixelBytes ? prior[i - kPixelBytes] : 0;
  switch (type) {
    case kSub:
      // The difference wraps modulo 256, which a decoder undoes by adding: 3 − 5 is stored as 254.
      return static_cast<std::uint8_t>(row[i] - a);
    case kUp:
      return static_cast<std::uint8_t>(row[i] - b);
    case kPaeth:
      return static_cast<std::uint8_t>(row[i] - Paeth(a, b, c));
    default:
      return row[i];
  }
}

// A later filter wins only when strictly better, and none once a sum is 0.
std::uint8_t Choose(std::uint64_t none, std::uint64_t up, std::uint64_t sub, std::uint64_t paeth) {
  std::uint8_t type = kNone;
  std::uint64_t best = none;
  // The order decides ties: with none 50, up 40 and sub 40, up is kept.
  const std::pair<std::uint8_t, std::uint64_t> tried[] = {{kUp, up}, {kSub, sub}, {kPaeth, paeth}};
  for (const auto& [candidate, sum] : tried) {
    if (best > 0 && sum < best) {
      type = candidate;
      best = sum;
    }
  }
  return type;
}

#if defined(__SSE2__)

// Sixteen bytes, four pixels, at a time. `a` and `c` (the pixel to the left
// in this row and the row above) come from the previous block, zero before
// the first.
struct TBlock {
  __m128i x, a, b, c;
};

TBlock Load(const std::uint8_t* row, const std::uint8_t* prior, std::size_t i, __m128i& last_x,
            __m128i& last_b) {
  TBlock k;
  k.x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
  k.b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i));
  // Moves the block up by one pixel and fills the gap with the last pixel of the block before.
  // Blocks must therefore be loaded in order, from the start of the row.
  k.a = _mm_or_si128(_mm_slli_si128(k.x, 4), _mm_srli_si128(last_x, 12));
  k.c = _mm_or_si128(_mm_slli_si128(k.b, 4), _mm_srli_si128(last_b, 12));
  last_x = k.x;
  last_b = k.b;
  return k;
}

__m128i Abs16(__m128i v) {
  return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

// The Paeth predictor of eight pixels' bytes widened to 16 bits.
__m128i Paeth16(__m128i a, __m128i b, __m128i c) {
  const __m128i pa = Abs16(_mm_sub_epi16(b, c));
  const __m128i pb = Abs16(_mm_sub_epi16(a, c));
  // b − c plus a − c equals a + b − 2c. It stays within ±510, so 16 bits are enough.
  const __m128i pc = Abs16(_mm_add_epi16(_mm_sub_epi16(b, c), _mm_sub_epi16(a, c)));
  // The scalar test inverted, since SSE2 compares signed words for greater, not for less or equal;
  // on a tie a still wins over b, and b over c.
  const __m128i not_a = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
  const __m128i c_not_b = _mm_cmpgt_epi16(pb, pc);
  const __m128i b_or_c = _mm_or_si128(_mm_and_si128(c_not_b, c), _mm_andnot_si128(c_not_b, b));
  return _mm_or_si128(_mm_and_si128(not_a, b_or_c), _mm_andnot_si128(not_a, a));
}

__m128i PaethFiltered(const TBlock& k) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = Paeth16(_mm_unpacklo_epi8(k.a, zero), _mm_unpacklo_epi8(k.b, zero),
                             _mm_unpacklo_epi8(k.c, zero));
  const __m128i hi = Paeth16(_mm_unpackhi_epi8(k.a, zero), _mm_unpackhi_epi8(k.b, zero),
                             _mm_unpackhi_epi8(k.c, zero));
  // Each predictor is one of a, b or c, so it lies in 0 to 255 and the saturating pack changes
  // nothing.
  return _mm_sub_epi8(k.x, _mm_packus_epi16(lo, hi));
}

__m128i Filtered(std::uint8_t type, const TBlock& k) {
  switch (type) {
    case kSub:
      return _mm_sub_epi8(k.x, k.a);
    case kUp:
      return _mm_sub_epi8(k.x, k.b);
    case kPaeth:
      return PaethFiltered(k);
    default:
      return k.x;
  }
}

// Sums of magnitudes, two 64-bit halves.
__m128i AddMagnitudes(__m128i sums, __m128i v) {
  // The unsigned minimum of v and −v is the magnitude: 200 and 56 give 56. The sum of differences
  // from zero then adds up eight bytes into each half.
  const __m128i m = _mm_min_epu8(v, _mm_sub_epi8(_mm_setzero_si128(), v));
  return _mm_add_epi64(sums, _mm_sad_epu8(m, _mm_setzero_si128()));
}

std::uint64_t Total(__m128i sums) {
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
         static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}

void FilterRgbaRowSse2(const std::uint8_t* row, const std::uint8_t* prior, std::size_t bytes,
                       std::uint8_t* out) {
  // The bytes that fill whole blocks; a row of 40 has 32 here and leaves 8 to the scalar loops.
  const std::size_t blocks = bytes / 16 * 16;
  __m128i none = _mm_setzero_si128();
  __m128i up = none;
  __m128i sub = none;
  __m128i paeth = none;
  __m128i last_x = _mm_setzero_si128();
  __m128i last_b = _mm_setzero_si128();
  for (std::size_t i = 0; i < blocks; i += 16) {
    const TBlock k = Load(row, prior, i, last_x, last_b);
    none = AddMagnitudes(none, k.x);
    up = AddMagnitudes(up, _mm_sub_epi8(k.x, k.b));
    sub = AddMagnitudes(sub, _mm_sub_epi8(k.x, k.a));
    paeth = AddMagnitudes(paeth, PaethFiltered(k));
  }
  // In the order Choose takes its arguments, which is not that of the type values.
  std::uint64_t sums[4] = {Total(none), Total(up), Total(sub), Total(paeth)};
  for (std::size_t i = blocks; i < bytes; ++i) {
    sums[0] += Magnitude(row[i]);
    sums[1] += Magnitude(Filtered(kUp, row, prior, i));
    sums[2] += Magnitude(Filtered(kSub, row, prior, i));
    sums[3] += Magnitude(Filtered(kPaeth, row, prior, i));
  }
  const std::uint8_t type = Choose(sums[0], sums[1], sums[2], sums[3]);
  out[0] = type;
  // The first pass left the row's last block here; without the reset its final pixel would become
  // the left neighbour of the first.
  last_x = _mm_setzero_si128();
  last_b = _mm_setzero_si128();
  for (std::size_t i = 0; i < blocks; i += 16) {
    const TBlock k = Load(row, prior, i, last_x, last_b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 1 + i), Filtered(type, k));
  }
  for (std::size_t i = blocks; i < bytes; ++i) out[1 + i] = Filtered(type, row, prior, i);
}

#endif

}  // namespace

// `out` takes bytes + 1 bytes and must not overlap `row` or `prior`, which are still read while it
// is written. For the top row `prior` must be all zeros.
void FilterRgbaRowPortable(const std::uint8_t* row, const std::uint8_t* prior, std::size_t bytes,
                           std::uint8_t* out) {
  std::uint64_t none = 0;
  std::uint64_t up = 0;
  std::uint64_t sub = 0;
  std::uint64_t paeth = 0;
  for (std::size_t i = 0; i < bytes; ++i) {
    none += Magnitude(row[i]);
    up += Magnitude(Filtered(kUp, row, prior, i));
    sub += Magnitude(Filtered(kSub, row, prior, i));
    paeth += Magnitude(Filtered(kPaeth, row, prior, i));
  }
  const std::uint8_t type = Choose(none, up, sub, paeth);
  out[0] = type;
  for (std::size_t i = 0; i < bytes; ++i) out[1 + i] = Filtered(type, row, prior, i);
}

void FilterRgbaRow(const std::uint8_t* row, const std::uint8_t* prior, std::size_t bytes,
                   std::uint8_t* out) {
#if defined(__SSE2__)
  FilterRgbaRowSse2(row, prior, bytes, out);
#else
  FilterRgbaRowPortable(row, prior, bytes, out);
#endif
}

}  // namespace glyphstrip
