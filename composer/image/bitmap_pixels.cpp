#include "composer/image/bitmap_pixels.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/fast/premultiply_run.h"
#include "composer/fast/side_thread.h"
#include "composer/image/pixel_ops.h"

namespace glyphstrip {
namespace {

// Display pixels are handled as words whose memory bytes are B, G, R, A.
static_assert(std::endian::native == std::endian::little);

constexpr std::uint32_t kOpaque = 0xFF000000u;
constexpr std::uint32_t kFourthByteMask = 0xFF000000u;

constexpr std::uint32_t Bgra(std::uint32_t b, std::uint32_t g, std::uint32_t r, std::uint32_t a) {
  return b | g << 8 | r << 16 | a << 24;
}

// A stored 32-bit pixel as the loaded, premultiplied image would hold it.
std::uint32_t Read32(const TSourceFormat& f, const std::uint8_t* p) {
  std::uint32_t v = Load32(p);
  if (f.opaque_fourth_byte) v |= kFourthByteMask;
  if (f.premultiply) v = PremultiplyBgra(v);
  return v;
}

// A run of 24-bit pixels made opaque 32-bit words: each pixel but the last
// is read as a word inside the run, its fourth byte (the next pixel's first)
// replaced.
void Expand24Run(const std::uint8_t* in, std::uint32_t* out, int count) {
  if (count <= 0) return;
  const int last = count - 1;
  for (int i = 0; i < last; ++i) out[i] = Load32(in + 3 * static_cast<std::size_t>(i)) | kOpaque;
  const std::uint8_t* p = in + 3 * static_cast<std::size_t>(last);
  out[last] = Bgra(p[0], p[1], p[2], 0xFF);
}

// Sampled columns of a 24-bit row, all inside it: a column before the row's
// last is read as a word that ends inside the row.
void Gather24(const std::uint8_t* row, const std::int32_t* xs, int count, std::int32_t width,
              std::uint32_t* out) {
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* p = row + static_cast<std::size_t>(xs[i]) * 3;
    out[i] = xs[i] + 1 < width ? Load32(p) | kOpaque : Bgra(p[0], p[1], p[2], 0xFF);
  }
}

bool IsPlain888(const std::array<TChannelMask, 3>& masks) {
  return masks[0].mask == 0x00FF0000u && masks[1].mask == 0x0000FF00u &&
         masks[2].mask == 0x000000FFu;
}

std::uint32_t FromMasks(const std::array<TChannelMask, 3>& m, std::uint32_t v, std::uint32_t a) {
  return Bgra(m[2].Extract(v), m[1].Extract(v), m[0].Extract(v), a);
}

// Absolute source position of each destination step: the centre of step d of
// `dest_len` falls on source offset ((2·d + 1)·src_len) / (2·dest_len).
std::int32_t Sample(std::int64_t d, std::int64_t dest_len, std::int64_t src_start,
                    std::int64_t src_len, std::int64_t src_limit) {
  const std::int64_t s = src_start + ((2 * d + 1) * src_len) / (2 * dest_len);
  return (s >= 0 && s < src_limit) ? static_cast<std::int32_t>(s) : -1;
}

}  // namespace

TSourceFormat TSourceFormat::Of(const TImageData& image) {
  TSourceFormat f;
  f.bits_per_pixel = image.bits_per_pixel;
  f.masks = image.masks;
  switch (image.bits_per_pixel) {
    case 32: {
      f.kind = IsPlain888(image.masks) ? kPlain32 : kMasked32;
      const std::uint32_t used = image.masks[0].mask | image.masks[1].mask | image.masks[2].mask;
      f.carries_alpha = image.HasAlphaBytes() && (used & kFourthByteMask) == 0;
      break;
    }
    case 24:
      f.kind = k24;
      break;
    case 16:
      f.kind = k16;
      break;
    case 1:
    case 2:
    case 4:
    case 8: {
      f.kind = kIndexed;
      f.palette.fill(kOpaque);
      const std::size_t n = std::min<std::size_t>(image.palette.size(), f.palette.size());
      for (std::size_t i = 0; i < n; ++i) f.palette[i] = (image.palette[i] & 0x00FFFFFFu) | kOpaque;
      break;
    }
    default:
      throw EInvalidGraphic(std::string(SInvalidBitmap));
  }
  return f;
}

void ConvertRow(const TSourceFormat& f, const std::uint8_t* row, const std::int32_t* xs, int count,
                std::uint32_t* out) {
  switch (f.kind) {
    case TSourceFormat::kPlain32: {
      const std::uint32_t forced = f.carries_alpha && !f.opaque_fourth_byte ? 0 : kOpaque;
      for (int i = 0; i < count; ++i) {
        out[i] = xs[i] < 0 ? 0 : Load32(row + static_cast<std::size_t>(xs[i]) * 4) | forced;
      }
      // Gathered first, then premultiplied in place while the row is in the
      // cache, where the vector run applies; columns outside stay 0.
      if (f.premultiply && !f.opaque_fourth_byte) {
        PremultiplyRun(reinterpret_cast<const std::uint8_t*>(out), out, count);
      }
      break;
    }
    case TSourceFormat::kMasked32:
      for (int i = 0; i < count; ++i) {
        if (xs[i] < 0) {
          out[i] = 0;
          continue;
        }
        const std::uint32_t v = Read32(f, row + static_cast<std::size_t>(xs[i]) * 4);
        out[i] = FromMasks(f.masks, v, f.carries_alpha ? v >> 24 : 0xFF);
      }
      break;
    case TSourceFormat::k24:
      for (int i = 0; i < count; ++i) {
        if (xs[i] < 0) {
          out[i] = 0;
          continue;
        }
        const std::uint8_t* p = row + static_cast<std::size_t>(xs[i]) * 3;
        out[i] = Bgra(p[0], p[1], p[2], 0xFF);
      }
      break;
    case TSourceFormat::k16:
      for (int i = 0; i < count; ++i) {
        if (xs[i] < 0) {
          out[i] = 0;
          continue;
        }
        const std::uint8_t* p = row + static_cast<std::size_t>(xs[i]) * 2;
        out[i] = FromMasks(f.masks, static_cast<std::uint32_t>(p[0] | p[1] << 8), 0xFF);
      }
      break;
    case TSourceFormat::kIndexed: {
      const unsigned bpp = f.bits_per_pixel;
      const unsigned mask = (1u << bpp) - 1;
      for (int i = 0; i < count; ++i) {
        if (xs[i] < 0) {
          out[i] = 0;
          continue;
        }
        // Sub-byte pixels are packed from the most significant bit down.
        const std::size_t bit = static_cast<std::size_t>(xs[i]) * bpp;
        const unsigned shift = 8 - bpp - static_cast<unsigned>(bit % 8);
        out[i] = f.palette[(row[bit / 8] >> shift) & mask];
      }
      break;
    }
  }
}

std::uint32_t PixelBgra(const TImageData& image, int x, int y) {
  const TSourceFormat f = TSourceFormat::Of(image);
  const std::int32_t xs = (x >= 0 && x < image.width) ? x : -1;
  if (y < 0 || y >= image.height) return 0;
  std::uint32_t out = 0;
  ConvertRow(f, image.Row(y), &xs, 1, &out);
  return out;
}

namespace {

// A copy smaller than this is over before a second thread would start.
constexpr std::int64_t kParallelPixels = std::int64_t{1} << 20;
// Rows of source read for one block of destination rows: a block stays in
// the cache between its read and its conversion, and its fresh pages are few.
constexpr std::size_t kBlockBytes = std::size_t{1} << 18;

struct TCopyPlan {
  const TCopyTarget& dest;
  const TRect& dest_rect;
  const TCopySource& source;
  const TRect& source_rect;
  int x0;
  int count;
  std::vector<std::int32_t> xs;
  bool straight;       // source columns are one run of 32-bit pixels
  bool straight_copy;  // … copied as they are
  bool straight24;     // source columns are one run of 24-bit pixels
  bool inside24;       // source columns are 24-bit pixels, all inside the row
  std::int32_t block_rows;

  std::int32_t SourceRow(int y) const {
    return Sample(y - dest_rect.Top, dest_rect.Height(), source_rect.Top, source_rect.Height(),
                  source.height);
  }
};

// Destination rows y_begin … y_end − 1, block by block.
void CopyRowRange(const TCopyPlan& plan, const TRowBlockReader& read, int y_begin, int y_end) {
  const TSourceFormat& f = plan.source.format;
  const std::size_t stride = plan.source.stride;
  const std::size_t row_bytes = static_cast<std::size_t>(plan.count) * 4;
  std::int32_t previous_sy = -1;
  const std::uint32_t* previous_out = nullptr;
  for (int y = y_begin; y < y_end;) {
    const int block_end = std::min(y_end, y + plan.block_rows);
    // Rows sampled outside the source are only at the ends of a block, as
    // the sampling never goes back.
    std::int32_t first = -1;
    std::int32_t last = -1;
    for (int by = y; by < block_end; ++by) {
      const std::int32_t sy = plan.SourceRow(by);
      if (sy < 0 || sy == previous_sy) continue;
      if (first < 0) first = sy;
      last = sy;
    }
    const std::uint8_t* rows = first >= 0 ? read(first, last) : nullptr;
    for (; y < block_end; ++y) {
      auto* out = reinterpret_cast<std::uint32_t*>(plan.dest.base +
                                                   static_cast<std::size_t>(y) * plan.dest.stride) +
                  plan.x0;
      const std::int32_t sy = plan.SourceRow(y);
      if (previous_out != nullptr && sy == previous_sy) {
        // Enlarging repeats source rows: the converted row is already there.
        std::memcpy(out, previous_out, row_bytes);
      } else if (sy < 0) {
        std::fill(out, out + plan.count, 0u);
      } else {
        const std::uint8_t* row = rows + static_cast<std::size_t>(sy - first) * stride;
        if (plan.straight_copy) {
          std::memcpy(out, row + static_cast<std::size_t>(plan.xs.front()) * 4, row_bytes);
        } else if (plan.straight24) {
          Expand24Run(row + static_cast<std::size_t>(plan.xs.front()) * 3, out, plan.count);
        } else if (plan.inside24) {
          Gather24(row, plan.xs.data(), plan.count, plan.source.width, out);
        } else if (plan.straight) {
          const std::uint8_t* in = row + static_cast<std::size_t>(plan.xs.front()) * 4;
          if (f.premultiply && !f.opaque_fourth_byte) {
            PremultiplyRun(in, out, plan.count);
          } else {
            // Premultiplying by 255 changes nothing.
            for (int i = 0; i < plan.count; ++i) {
              out[i] = Load32(in + 4 * static_cast<std::size_t>(i)) | kFourthByteMask;
            }
          }
        } else {
          ConvertRow(f, row, plan.xs.data(), plan.count, out);
        }
      }
      previous_sy = sy;
      previous_out = out;
    }
  }
}

}  // namespace

void StretchCopyRows(const TCopyTarget& dest, const TRect& dest_rect, const TCopySource& source,
                     const TRect& source_rect) {
  const std::int64_t dw = dest_rect.Width();
  const std::int64_t dh = dest_rect.Height();
  const std::int64_t sw = source_rect.Width();
  const std::int64_t sh = source_rect.Height();
  // A zero-size or inverted rectangle copies nothing.
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;

  const int x0 = std::max(dest_rect.Left, 0);
  const int x1 = std::min(dest_rect.Right, dest.width);
  const int y0 = std::max(dest_rect.Top, 0);
  const int y1 = std::min(dest_rect.Bottom, dest.height);
  if (x0 >= x1 || y0 >= y1) return;

  TCopyPlan plan{dest, dest_rect, source, source_rect, x0,    x1 - x0,
                 {},   false,     false,  false,       false, 1};
  plan.xs.resize(static_cast<std::size_t>(plan.count));
  for (int i = 0; i < plan.count; ++i) {
    plan.xs[static_cast<std::size_t>(i)] =
        Sample(x0 + i - dest_rect.Left, dw, source_rect.Left, sw, source.width);
  }
  const TSourceFormat& f = source.format;
  // The same width from a 32-bit source that keeps its fourth byte is one
  // run of each row, as long as the columns stay inside it.
  plan.straight = f.kind == TSourceFormat::kPlain32 && f.carries_alpha && sw == dw &&
                  plan.xs.front() >= 0 && plan.xs.back() >= 0;
  plan.straight_copy = plan.straight && !f.premultiply && !f.opaque_fourth_byte;
  plan.straight24 =
      f.kind == TSourceFormat::k24 && sw == dw && plan.xs.front() >= 0 && plan.xs.back() >= 0;
  plan.inside24 = f.kind == TSourceFormat::k24 && plan.xs.front() >= 0 && plan.xs.back() >= 0;
  // Destination rows whose source rows fill about kBlockBytes, and never more
  // source rows than a reader hands out at once.
  const std::int64_t source_rows = std::clamp<std::int64_t>(
      static_cast<std::int64_t>(kBlockBytes / std::max<std::size_t>(source.stride, 1)), 1,
      kMaxBlockRows / 2);
  plan.block_rows = static_cast<std::int32_t>(std::max<std::int64_t>(1, source_rows * dh / sh));
  // Source rows one block can span: its sampled rows, and one more where a
  // block starts part-way into a row.
  const auto reader_rows = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      (std::int64_t{plan.block_rows} * sh + dh - 1) / dh + 1, 1, kMaxBlockRows));

  // Two threads where the copy is large: each faults in its own half of the
  // destination and converts it, which pays on two cores.
  const int rows = y1 - y0;
  const bool parallel = std::int64_t{plan.count} * rows >= kParallelPixels && SecondCoreAvailable();
  const TRowBlockReader read = source.make_reader(reader_rows);
  if (!parallel) {
    CopyRowRange(plan, read, y0, y1);
    return;
  }
  const TRowBlockReader other_read = source.make_reader(reader_rows);
  const int middle = y0 + rows / 2;
  RunSideBySide([&] { CopyRowRange(plan, read, y0, middle); },
                [&] { CopyRowRange(plan, other_read, middle, y1); });
}

TCopySource ImageCopySource(const TImageData& image) {
  TCopySource from;
  from.format = TSourceFormat::Of(image);
  from.width = image.width;
  from.height = image.height;
  from.stride = image.stride;
  from.make_reader = [&image](std::int32_t) -> TRowBlockReader {
    return [&image](std::int32_t first, std::int32_t) { return image.Row(first); };
  };
  return from;
}

void StretchCopy(TImageData& dest, const TRect& dest_rect, const TImageData& source,
                 const TRect& source_rect) {
  StretchCopyRows(TCopyTarget{dest.pixels.data(), dest.stride, dest.width, dest.height}, dest_rect,
                  ImageCopySource(source), source_rect);
}

}  // namespace glyphstrip
