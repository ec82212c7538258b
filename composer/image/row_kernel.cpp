/*
 * Picks a quick way to turn part of a row into BGRA words and runs it. ChooseRowKernel decides
 * from the format and two flags about the columns, and RunRowKernel must then get that same
 * format. The run kernels look only at xs[0] and count, so their columns must be consecutive and
 * inside the row; kGather24 takes inside columns in any order, and kConvert also accepts −1.
 */
#include "composer/image/row_kernel.h"

#include <cstring>

#include "composer/image/pixel_ops.h"
#include "composer/image/premultiply_run.h"

namespace glyphstrip {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

constexpr std::uint32_t Bgr(const std::uint8_t* p) {
  return p[0] | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | kOpaque;
}

// 24-bit pixels read a word at a time wherever the word ends inside the
// row's bytes, its fourth byte (the next pixel's first) replaced: one load
// instead of three.
void Expand24Run(const std::uint8_t* in, std::uint32_t* out, int count) {
  // With count 0, last would be −1 and the final store would land before out.
  if (count <= 0) return;
  const int last = count - 1;
  // The last pixel stays out of this loop: in a 6-byte run of 2 pixels, a word loaded at byte 3
  // would reach byte 6.
  for (int i = 0; i < last; ++i) out[i] = Load32(in + 3 * static_cast<std::size_t>(i)) | kOpaque;
  out[last] = Bgr(in + 3 * static_cast<std::size_t>(last));
}

void Gather24(const std::uint8_t* row, std::size_t row_bytes, const std::int32_t* xs, int count,
              std::uint32_t* out) {
  for (int i = 0; i < count; ++i) {
    const std::size_t at = static_cast<std::size_t>(xs[i]) * 3;
    // In a 12-byte row, column 2 loads bytes 6 to 9 as a word; column 3 starts at 9, and 9 + 4
    // exceeds 12, so it is read byte by byte.
    out[i] = at + 4 <= row_bytes ? Load32(row + at) | kOpaque : Bgr(row + at);
  }
}

}  // namespace

TRowKernel ChooseRowKernel(const TSourceFormat& f, bool run, bool inside) {
  if (f.kind == TSourceFormat::kPlain32 && run) {
    // Premultiplying by 255 changes nothing.
    if (!f.carries_alpha) return TRowKernel::kOpaque32;
    return f.premultiply ? TRowKernel::kPremultiply32 : TRowKernel::kCopy32;
  }
  if (f.kind == TSourceFormat::k24 && run) return TRowKernel::kExpand24;
  if (f.kind == TSourceFormat::k24 && inside) return TRowKernel::kGather24;
  // Masked, 16-bit and palette sources end here whatever the flags, as do plain 32-bit pixels
  // whose columns are no run.
  return TRowKernel::kConvert;
}

void RunRowKernel(TRowKernel kernel, const TSourceFormat& f, const std::uint8_t* row,
                  std::size_t row_bytes, const std::int32_t* xs, int count, std::uint32_t* out) {
  switch (kernel) {
    case TRowKernel::kCopy32:
      // The list needs at least one entry, since xs[0] is read whatever the count.
      std::memcpy(out, row + static_cast<std::size_t>(xs[0]) * 4,
                  static_cast<std::size_t>(count) * 4);
      return;
    case TRowKernel::kPremultiply32:
      PremultiplyRun(row + static_cast<std::size_t>(xs[0]) * 4, out, count);
      return;
    case TRowKernel::kOpaque32: {
      const std::uint8_t* in = row + static_cast<std::size_t>(xs[0]) * 4;
      for (int i = 0; i < count; ++i)
        out[i] = Load32(in + 4 * static_cast<std::size_t>(i)) | kOpaque;
      return;
    }
    case TRowKernel::kExpand24:
      Expand24Run(row + static_cast<std::size_t>(xs[0]) * 3, out, count);
      return;
    case TRowKernel::kGather24:
      Gather24(row, row_bytes, xs, count, out);
      return;
    case TRowKernel::kConvert:
      ConvertRow(f, row, xs, count, out);
      return;
  }
}

}  // namespace glyphstrip
