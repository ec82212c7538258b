#include "composer/image/stretch_copy.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <stop_token>

#include "composer/base/thread_budget.h"
#include "composer/image/sampling.h"

namespace glyphstrip {
namespace {

// A copy smaller than this is over before a second thread would start.
constexpr std::int64_t kParallelPixels = std::int64_t{1} << 20;
// A large copy on two cores takes about three quarters of the time on one;
// the copy is then bound by faulting in the destination's pages.
constexpr int kCopyParts = 2;
// Source bytes read for one block of destination rows: a block stays in the
// cache between its read and its conversion.
constexpr std::size_t kBlockBytes = std::size_t{1} << 18;
// Destination columns sampled at once, so that the table of their source
// columns stays small however wide the destination is.
constexpr int kColumnChunk = 16384;
// Bytes of a source row one chunk of columns may span, so that a block of
// rows read from a file stays small however long its rows are.
constexpr std::size_t kMaxSpanBytes = std::size_t{1} << 20;
// Destinations up to this wide keep their chunks and columns from the plan
// on (4 bytes a column); wider ones work them out again in every copy.
constexpr std::int32_t kPlannedColumns = std::int32_t{1} << 16;

// The source position of destination step d, as SampledStep gives it from
// the rectangle's corner: −1 outside the source.
std::int32_t Sample(std::int64_t d, std::int64_t dest_len, std::int64_t src_start,
                    std::int64_t src_len, std::int64_t src_limit) {
  const std::int64_t s = src_start + SampledStep(d, dest_len, src_len);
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

}  // namespace

// The chunks of a copy's columns from left to right, each with its source
// columns written into a table the caller holds.
class TStretchCopy::TChunkWalk {
 public:
  // From destination column `x` on (x0_ ≤ x).
  TChunkWalk(const TStretchCopy& copy, std::int32_t x)
      : copy_(copy),
        sampler_(x - copy.dest_rect_.Left, copy.dest_rect_.Width(), copy.source_rect_.Left,
                 copy.source_rect_.Width(), copy.source_.Width()),
        x_(x) {}

  bool Done() const { return x_ >= copy_.x1_; }

  // The next chunk; its columns go to columns[0 … count), room for
  // kColumnChunk of them.
  TChunk Next(std::int32_t* columns) {
    const TRowSource& source = copy_.source_;
    const unsigned bpp = source.Format().bits_per_pixel;
    // The chunk ends at kColumnChunk columns, or where its samples would
    // span more than kMaxSpanBytes of a row; its first column always fits.
    int n = 0;
    std::int64_t first_in = -1;
    std::int64_t last_in = -1;
    for (; x_ + n < copy_.x1_ && n < kColumnChunk; ++n, sampler_.Step()) {
      const std::int32_t s = sampler_.Column();
      if (s >= 0) {
        if (first_in >= 0 && EndByteOf(s, bpp) - ByteOf(first_in, bpp) > kMaxSpanBytes) break;
        if (first_in < 0) first_in = s;
        last_in = s;
      }
      columns[n] = s;
    }
    TChunk chunk;
    chunk.x0 = x_;
    chunk.count = n;
    if (first_in >= 0) {
      // From a whole byte of sub-byte pixels: eight pixels of any depth end
      // on a byte.
      const std::int64_t origin = first_in / 8 * 8;
      chunk.begin = ByteOf(origin, bpp);
      chunk.span = EndByteOf(last_in, bpp) - chunk.begin;
      for (int i = 0; i < n; ++i) {
        if (columns[i] >= 0) columns[i] -= static_cast<std::int32_t>(origin);
      }
    }
    const bool inside = columns[0] >= 0 && columns[n - 1] >= 0;
    chunk.kernel = ChooseRowKernel(
        source.Format(), inside && copy_.source_rect_.Width() == copy_.dest_rect_.Width(), inside);
    // Destination rows whose source rows fill about kBlockBytes; a block then
    // spans at most its sampled rows and one more where it starts part-way
    // into a row.
    const std::int64_t dh = copy_.dest_rect_.Height();
    const std::int64_t sh = copy_.source_rect_.Height();
    const std::size_t span = std::max<std::size_t>(chunk.span, 1);
    const std::int64_t source_rows = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(kBlockBytes / span), 1, TRowSource::kMaxBlockRows / 2);
    chunk.block_rows = static_cast<std::int32_t>(std::max<std::int64_t>(1, source_rows * dh / sh));
    // A block never spans more rows than the source has.
    chunk.room_rows = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        (std::int64_t{chunk.block_rows} * sh + dh - 1) / dh + 1, 1,
        std::min<std::int64_t>(TRowSource::kMaxBlockRows, std::max(source.Height(), 1))));
    x_ += n;
    return chunk;
  }

 private:
  const TStretchCopy& copy_;
  TColumnSampler sampler_;
  std::int32_t x_;
};

TStretchCopy::TStretchCopy(const TRect& dest_rect, std::int32_t dest_width,
                           std::int32_t dest_height, const TRowSource& source,
                           const TRect& source_rect)
    : dest_rect_(dest_rect), source_rect_(source_rect), source_(source) {
  // A zero-size or inverted rectangle copies nothing.
  if (dest_rect.Width() <= 0 || dest_rect.Height() <= 0 || source_rect.Width() <= 0 ||
      source_rect.Height() <= 0) {
    return;
  }
  x0_ = std::max(dest_rect.Left, 0);
  x1_ = std::min(dest_rect.Right, dest_width);
  y0_ = std::max(dest_rect.Top, 0);
  y1_ = std::min(dest_rect.Bottom, dest_height);
  empty_ = x0_ >= x1_ || y0_ >= y1_;
  if (empty_ || x1_ - x0_ > kPlannedColumns) return;
  columns_.resize(static_cast<std::size_t>(x1_ - x0_));
  TChunkWalk walk(*this, x0_);
  while (!walk.Done()) {
    const std::size_t at = chunks_.empty() ? 0 : chunks_.back().x0 + chunks_.back().count - x0_;
    chunks_.push_back(walk.Next(columns_.data() + at));
  }
  planned_ = true;
}

void TStretchCopy::ReserveRoom(TCopyRoom& room) const {
  if (!source_.ReadsIntoRoom()) return;
  std::size_t bytes = 0;
  for (const TChunk& chunk : chunks_) {
    bytes = std::max(bytes, static_cast<std::size_t>(chunk.room_rows) * chunk.span);
  }
  (void)room.Rows(bytes);
}

std::int32_t TStretchCopy::SourceRow(std::int32_t y) const {
  return Sample(y - dest_rect_.Top, dest_rect_.Height(), source_rect_.Top, source_rect_.Height(),
                source_.Height());
}

void TStretchCopy::CopyRows(const TCopyTarget& target, std::int32_t y0, std::int32_t y1,
                            TCopyRoom& room) const {
  if (empty_) return;
  y0 = std::max({y0, y0_, target.first_row});
  y1 = std::min({y1, y1_, target.first_row + target.rows});
  if (y0 >= y1) return;
  if (planned_) {
    for (const TChunk& chunk : chunks_) {
      CopyChunk(chunk, columns_.data() + (chunk.x0 - x0_), target, y0, y1, room);
    }
    return;
  }
  // Chunks start where the target's columns do: where they are cut does
  // not change a pixel.
  room.columns.resize(kColumnChunk);
  TChunkWalk walk(*this, std::max(x0_, target.first_column));
  while (!walk.Done()) {
    const TChunk chunk = walk.Next(room.columns.data());
    if (chunk.x0 >= target.first_column + target.columns) break;
    CopyChunk(chunk, room.columns.data(), target, y0, y1, room);
  }
}

// Destination rows y0 … y1 − 1 of one chunk of columns, block by block.
void TStretchCopy::CopyChunk(const TChunk& chunk, const std::int32_t* columns,
                             const TCopyTarget& target, std::int32_t y0, std::int32_t y1,
                             TCopyRoom& room) const {
  // The chunk's columns the target holds: a run of them, from `skip` on.
  const std::int32_t from = std::max(chunk.x0, target.first_column);
  const std::int32_t to = std::min(chunk.x0 + chunk.count, target.first_column + target.columns);
  if (from >= to) return;
  const std::int32_t skip = from - chunk.x0;
  const std::int32_t count = to - from;
  const TSourceFormat& f = source_.Format();
  const std::size_t out_bytes = static_cast<std::size_t>(count) * 4;
  std::uint8_t* room_rows = nullptr;
  if (source_.ReadsIntoRoom() && chunk.span > 0) {
    room_rows = room.Rows(static_cast<std::size_t>(chunk.room_rows) * chunk.span);
  }
  std::int32_t previous_sy = -1;
  const std::uint8_t* previous_out = nullptr;
  for (std::int32_t y = y0; y < y1;) {
    const std::int32_t block_end = std::min(y1, y + chunk.block_rows);
    // Rows sampled outside the source are only at the ends of a block, as
    // the sampling never goes back.
    std::int32_t first = -1;
    std::int32_t last = -1;
    for (std::int32_t by = y; by < block_end; ++by) {
      const std::int32_t sy = SourceRow(by);
      if (sy < 0 || sy == previous_sy) continue;
      if (first < 0) first = sy;
      last = sy;
    }
    TRows rows;
    if (first >= 0 && chunk.span > 0) {
      assert(last - first < chunk.room_rows);
      rows = source_.Rows(first, last, chunk.begin, chunk.span, room_rows);
    }
    for (; y < block_end; ++y) {
      std::uint8_t* out = target.Pixel(from, y);
      const std::int32_t sy = SourceRow(y);
      if (previous_out != nullptr && sy == previous_sy) {
        // Enlarging repeats source rows: the converted row is already there.
        std::memcpy(out, previous_out, out_bytes);
      } else if (sy < 0 || chunk.span == 0) {
        std::memset(out, 0, out_bytes);
      } else {
        RunRowKernel(chunk.kernel, f,
                     rows.data + static_cast<std::size_t>(sy - first) * rows.stride, chunk.span,
                     columns + skip, count, reinterpret_cast<std::uint32_t*>(out));
      }
      previous_sy = sy;
      previous_out = out;
    }
  }
}

void StretchCopyRows(const TCopyTarget& dest, std::int32_t dest_width, std::int32_t dest_height,
                     const TRect& dest_rect, const TRowSource& source, const TRect& source_rect) {
  const TStretchCopy copy(dest_rect, dest_width, dest_height, source, source_rect);
  const std::int32_t y0 = std::max({dest_rect.Top, 0, dest.first_row});
  const std::int32_t y1 = std::min({dest_rect.Bottom, dest_height, dest.first_row + dest.rows});
  if (y0 >= y1) return;
  const std::int64_t columns =
      std::max(0, std::min(dest_rect.Right, dest_width) - std::max(dest_rect.Left, 0));
  const std::int32_t rows = y1 - y0;
  // Each part faults in its own part of the destination and converts it.
  const TWorkShare share(columns * rows >= kParallelPixels ? kCopyParts : 1);
  const int parts = share.Parts();
  // The rooms are made here, on the thread that starts the copy: mapping
  // memory inside the split makes the other part wait for the process's
  // memory map.
  std::vector<TCopyRoom> rooms(static_cast<std::size_t>(parts));
  for (TCopyRoom& room : rooms) copy.ReserveRoom(room);
  share.Run([&](int part, const std::stop_token&) {
    copy.CopyRows(dest, y0 + static_cast<std::int32_t>(std::int64_t{rows} * part / parts),
                  y0 + static_cast<std::int32_t>(std::int64_t{rows} * (part + 1) / parts),
                  rooms[static_cast<std::size_t>(part)]);
  });
}

void StretchCopy(TImageData& dest, const TRect& dest_rect, const TImageData& source,
                 const TRect& source_rect) {
  StretchCopyRows(
      TCopyTarget{dest.pixels.data(), dest.stride, 0, dest.height, 0, dest.width, false},
      dest.width, dest.height, dest_rect, TImageRows(source), source_rect);
}

}  // namespace glyphstrip
