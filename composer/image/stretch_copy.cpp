#include "composer/image/stretch_copy.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <stop_token>
#include <vector>

#include "composer/fast/work_split.h"
#include "composer/image/row_kernel.h"

namespace glyphstrip {
namespace {

// A copy smaller than this is over before a second thread would start.
constexpr std::int64_t kParallelPixels = std::int64_t{1} << 20;
// Source bytes read for one block of destination rows: a block stays in the
// cache between its read and its conversion.
constexpr std::size_t kBlockBytes = std::size_t{1} << 18;
// Destination columns sampled at once, so that the table of their source
// columns stays small however wide the destination is.
constexpr int kColumnChunk = 16384;
// Bytes of a source row one chunk of columns may span, so that a block of
// rows read from a file stays small however long its rows are.
constexpr std::size_t kMaxSpanBytes = std::size_t{1} << 20;

// Absolute source position of each destination step: the centre of step d of
// `dest_len` falls on source offset ((2·d + 1)·src_len) / (2·dest_len).
std::int32_t Sample(std::int64_t d, std::int64_t dest_len, std::int64_t src_start,
                    std::int64_t src_len, std::int64_t src_limit) {
  const std::int64_t s = src_start + ((2 * d + 1) * src_len) / (2 * dest_len);
  return (s >= 0 && s < src_limit) ? static_cast<std::int32_t>(s) : -1;
}

// The same sampling for the columns, stepped from one destination column to
// the next without a division each: the numerator grows by 2·src_len, and
// what passes the denominator carries into the quotient.
class TColumnSampler {
 public:
  TColumnSampler(std::int64_t d, std::int64_t dest_len, std::int64_t src_start,
                 std::int64_t src_len, std::int64_t src_limit)
      : den_(2 * dest_len),
        step_q_(2 * src_len / den_),
        step_r_(2 * src_len % den_),
        start_(src_start),
        limit_(src_limit),
        q_((2 * d + 1) * src_len / den_),
        r_((2 * d + 1) * src_len % den_) {}

  // The column of the present step: as Sample gives it.
  std::int32_t Column() const {
    const std::int64_t s = start_ + q_;
    return (s >= 0 && s < limit_) ? static_cast<std::int32_t>(s) : -1;
  }
  void Step() {
    q_ += step_q_;
    r_ += step_r_;
    if (r_ >= den_) {
      ++q_;
      r_ -= den_;
    }
  }

 private:
  std::int64_t den_;
  std::int64_t step_q_;
  std::int64_t step_r_;
  std::int64_t start_;
  std::int64_t limit_;
  std::int64_t q_;
  std::int64_t r_;
};

// Source pixels from..to (inclusive) as bytes of a row, the first byte
// rounded down to a whole byte of sub-byte pixels.
std::size_t ByteOf(std::int64_t pixel, unsigned bits_per_pixel) {
  return static_cast<std::size_t>(pixel) * bits_per_pixel / 8;
}
std::size_t EndByteOf(std::int64_t pixel, unsigned bits_per_pixel) {
  return (static_cast<std::size_t>(pixel + 1) * bits_per_pixel + 7) / 8;
}

// One chunk of destination columns x0 … x0 + count − 1: their source columns
// counted from pixel `origin`, and the bytes of each source row they span.
struct TColumns {
  int x0 = 0;
  int count = 0;
  const std::int32_t* xs = nullptr;
  std::size_t begin = 0;  // byte of the row where pixel `origin` starts
  std::size_t span = 0;   // bytes from there to the last sampled pixel's end; 0: none inside
  TRowKernel kernel = TRowKernel::kConvert;
};

struct TRowPlan {
  const TCopyTarget& dest;
  const TRect& dest_rect;
  const TRowSource& source;
  const TRect& source_rect;
  std::int32_t block_rows = 1;  // destination rows a block
  std::int32_t room_rows = 1;   // source rows a block can span

  std::int32_t SourceRow(int y) const {
    return Sample(y - dest_rect.Top, dest_rect.Height(), source_rect.Top, source_rect.Height(),
                  source.Height());
  }
};

// Destination rows y_begin … y_end − 1 of one chunk of columns, block by block.
void CopyRowRange(const TRowPlan& plan, const TColumns& columns, std::uint8_t* room, int y_begin,
                  int y_end, const std::stop_token& stop) {
  const TSourceFormat& f = plan.source.Format();
  const std::size_t out_bytes = static_cast<std::size_t>(columns.count) * 4;
  std::int32_t previous_sy = -1;
  const std::uint32_t* previous_out = nullptr;
  for (int y = y_begin; y < y_end && !stop.stop_requested();) {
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
    TRows rows;
    if (first >= 0 && columns.span > 0) {
      assert(last - first < plan.room_rows);
      rows = plan.source.Rows(first, last, columns.begin, columns.span, room);
    }
    for (; y < block_end; ++y) {
      auto* out = reinterpret_cast<std::uint32_t*>(plan.dest.base +
                                                   static_cast<std::size_t>(y) * plan.dest.stride) +
                  columns.x0;
      const std::int32_t sy = plan.SourceRow(y);
      if (previous_out != nullptr && sy == previous_sy) {
        // Enlarging repeats source rows: the converted row is already there.
        std::memcpy(out, previous_out, out_bytes);
      } else if (sy < 0 || columns.span == 0) {
        std::fill(out, out + columns.count, 0u);
      } else {
        RunRowKernel(columns.kernel, f,
                     rows.data + static_cast<std::size_t>(sy - first) * rows.stride, columns.span,
                     columns.xs, columns.count, out);
      }
      previous_sy = sy;
      previous_out = out;
    }
  }
}

// Rows y0 … y1 − 1 of one chunk, split between threads where the copy is
// large: each faults in its own part of the destination and converts it.
void CopyColumns(TRowPlan& plan, const TColumns& columns, int y0, int y1) {
  const std::int64_t dh = plan.dest_rect.Height();
  const std::int64_t sh = plan.source_rect.Height();
  const std::size_t span = std::max<std::size_t>(columns.span, 1);
  // Destination rows whose source rows fill about kBlockBytes; a block then
  // spans at most its sampled rows and one more where it starts part-way
  // into a row.
  const std::int64_t source_rows = std::clamp<std::int64_t>(
      static_cast<std::int64_t>(kBlockBytes / span), 1, TRowSource::kMaxBlockRows / 2);
  plan.block_rows = static_cast<std::int32_t>(std::max<std::int64_t>(1, source_rows * dh / sh));
  plan.room_rows = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      (std::int64_t{plan.block_rows} * sh + dh - 1) / dh + 1, 1, TRowSource::kMaxBlockRows));

  const int rows = y1 - y0;
  const int parts = std::int64_t{columns.count} * rows >= kParallelPixels ? SplitParts() : 1;
  // Each part's room is made here, on the thread that starts the copy:
  // mapping memory inside the split makes the other part wait for the
  // process's memory map.
  std::vector<std::unique_ptr<std::uint8_t[]>> rooms(static_cast<std::size_t>(parts));
  if (plan.source.ReadsIntoRoom() && columns.span > 0) {
    for (auto& room : rooms) {
      room = std::make_unique_for_overwrite<std::uint8_t[]>(
          static_cast<std::size_t>(plan.room_rows) * columns.span);
    }
  }
  SplitWork(parts, [&](int part, const std::stop_token& stop) {
    CopyRowRange(plan, columns, rooms[static_cast<std::size_t>(part)].get(),
                 y0 + static_cast<int>(std::int64_t{rows} * part / parts),
                 y0 + static_cast<int>(std::int64_t{rows} * (part + 1) / parts), stop);
  });
}

}  // namespace

void StretchCopyRows(const TCopyTarget& dest, const TRect& dest_rect, const TRowSource& source,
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

  const unsigned bpp = source.Format().bits_per_pixel;
  TRowPlan plan{dest, dest_rect, source, source_rect};
  std::vector<std::int32_t> xs(static_cast<std::size_t>(std::min(x1 - x0, kColumnChunk)));
  TColumnSampler sampler(x0 - dest_rect.Left, dw, source_rect.Left, sw, source.Width());
  for (int x = x0; x < x1;) {
    // The chunk ends at kColumnChunk columns, or where its samples would
    // span more than kMaxSpanBytes of a row; its first column always fits.
    int n = 0;
    std::int64_t first_in = -1;
    std::int64_t last_in = -1;
    for (; x + n < x1 && n < kColumnChunk; ++n, sampler.Step()) {
      const std::int32_t s = sampler.Column();
      if (s >= 0) {
        if (first_in >= 0 && EndByteOf(s, bpp) - ByteOf(first_in, bpp) > kMaxSpanBytes) break;
        if (first_in < 0) first_in = s;
        last_in = s;
      }
      xs[static_cast<std::size_t>(n)] = s;
    }
    TColumns columns;
    columns.x0 = x;
    columns.count = n;
    columns.xs = xs.data();
    if (first_in >= 0) {
      // From a whole byte of sub-byte pixels: eight pixels of any depth end
      // on a byte.
      const std::int64_t origin = first_in / 8 * 8;
      columns.begin = ByteOf(origin, bpp);
      columns.span = EndByteOf(last_in, bpp) - columns.begin;
      for (int i = 0; i < n; ++i) {
        std::int32_t& s = xs[static_cast<std::size_t>(i)];
        if (s >= 0) s -= static_cast<std::int32_t>(origin);
      }
    }
    const bool inside = xs[0] >= 0 && xs[static_cast<std::size_t>(n - 1)] >= 0;
    columns.kernel = ChooseRowKernel(source.Format(), inside && sw == dw, inside);
    CopyColumns(plan, columns, y0, y1);
    x += n;
  }
}

void StretchCopy(TImageData& dest, const TRect& dest_rect, const TImageData& source,
                 const TRect& source_rect) {
  StretchCopyRows(TCopyTarget{dest.pixels.data(), dest.stride, dest.width, dest.height}, dest_rect,
                  TImageRows(source), source_rect);
}

}  // namespace glyphstrip
