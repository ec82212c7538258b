// The scaled copy behind TCanvas::CopyRect and the composition's cells:
// nearest neighbour sampling pixel centres into a 32-bit destination with the
// 8-8-8 layout. A copy is planned once (which source columns each
// destination column takes, and the loops that convert them) and then run
// over any rows of the destination, in any order, by several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "composer/base/graphics_types.h"
#include "composer/image/image_data.h"
#include "composer/image/row_kernel.h"
#include "composer/image/row_source.h"

namespace glyphstrip {

// Where a copy writes: the destination pixels of rows first_row … first_row +
// rows − 1 and columns first_column … first_column + columns − 1, `stride`
// bytes a row apart from `base`, rows in that order, or the last of them
// first when `bottom_up` (the order of a BMP file's rows).
struct TCopyTarget {
  std::uint8_t* base = nullptr;
  std::size_t stride = 0;
  std::int32_t first_row = 0;
  std::int32_t rows = 0;
  std::int32_t first_column = 0;
  std::int32_t columns = 0;
  bool bottom_up = false;

  // Where column first_column of row y lies.
  std::uint8_t* Row(std::int32_t y) const {
    const std::int32_t k = bottom_up ? first_row + rows - 1 - y : y - first_row;
    return base + static_cast<std::size_t>(k) * stride;
  }
  // Where pixel (x, y) lies.
  std::uint8_t* Pixel(std::int32_t x, std::int32_t y) const {
    return Row(y) + static_cast<std::size_t>(x - first_column) * 4;
  }
};

// What one thread's copies read source rows into, kept from copy to copy
// so that a copy run band after band does not allocate for each band. Its
// bytes are not cleared: a page is touched only when rows are read into it.
class TCopyRoom {
 public:
  // At least `bytes`, their contents gone.
  std::uint8_t* Rows(std::size_t bytes) {
    if (bytes > size_) {
      rows_ = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
      size_ = bytes;
    }
    return rows_.get();
  }
  std::vector<std::int32_t> columns;

 private:
  std::unique_ptr<std::uint8_t[]> rows_;
  std::size_t size_ = 0;
};

class TStretchCopy {
 public:
  // Every pixel of `dest_rect` inside a destination of dest_width ×
  // dest_height is to be replaced by the source pixel its centre falls on,
  // sx = ((2·dx + 1)·sw) / (2·dw) from the source rectangle's corner, the
  // same for y; a sample outside the source gives 0. `source` must outlive
  // this. What the copy holds beside the two images is bounded whatever their
  // widths: the sampled columns and the rows read are taken in chunks.
  TStretchCopy(const TRect& dest_rect, std::int32_t dest_width, std::int32_t dest_height,
               const TRowSource& source, const TRect& source_rect);

  // The destination rows y0 … y1 − 1 of the rectangle, as far as `target`
  // holds them (its rows and columns). Calls with distinct rooms and targets
  // may run at once.
  void CopyRows(const TCopyTarget& target, std::int32_t y0, std::int32_t y1, TCopyRoom& room) const;
  // Makes `room` as large as the planned chunks need, so that a copy running
  // on another thread need not allocate.
  void ReserveRoom(TCopyRoom& room) const;

 private:
  // One chunk of destination columns x0 … x0 + count − 1: their source
  // columns counted from pixel `origin`, the bytes of each source row they
  // span, the loop that converts them, and how many rows a block takes.
  struct TChunk {
    std::int32_t x0 = 0;
    std::int32_t count = 0;
    std::size_t begin = 0;  // byte of the row where pixel `origin` starts
    std::size_t span = 0;   // bytes from there to the last sampled pixel's end; 0: none inside
    TRowKernel kernel = TRowKernel::kConvert;
    std::int32_t block_rows = 1;  // destination rows a block
    std::int32_t room_rows = 1;   // source rows a block can span
  };
  class TChunkWalk;

  void CopyChunk(const TChunk& chunk, const std::int32_t* columns, const TCopyTarget& target,
                 std::int32_t y0, std::int32_t y1, TCopyRoom& room) const;
  std::int32_t SourceRow(std::int32_t y) const;

  TRect dest_rect_;
  TRect source_rect_;
  const TRowSource& source_;
  std::int32_t x0_ = 0;
  std::int32_t x1_ = 0;
  std::int32_t y0_ = 0;
  std::int32_t y1_ = 0;
  bool empty_ = true;
  // The chunks and their columns, worked out once where they are few; where
  // a destination is wider, each copy works them out again as it goes.
  std::vector<TChunk> chunks_;
  std::vector<std::int32_t> columns_;
  bool planned_ = false;
};

// The copy of every row at once, split between threads where it is large.
void StretchCopyRows(const TCopyTarget& dest, std::int32_t dest_width, std::int32_t dest_height,
                     const TRect& dest_rect, const TRowSource& source, const TRect& source_rect);

// The same into an image in memory; `dest` and `source` must not be the same
// object.
void StretchCopy(TImageData& dest, const TRect& dest_rect, const TImageData& source,
                 const TRect& source_rect);

}  // namespace glyphstrip
