// A source larger than its cell is copied by sampling, and the copy reads
// only the sampled pixels: a decoded image need keep no more than those.
// Along each axis where the source is longer than the cell, only the sampled
// rows or columns are kept; along the others, all of them. A copy of the
// kept pixels into the cell then takes exactly the pixels the copy of the
// whole source takes (each kept step samples itself).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "composer/image/image_data.h"
#include "composer/image/pixel_convert.h"

namespace glyphstrip {

class TCellSamples {
 public:
  // A source_width × source_height source copied into a cell_width ×
  // cell_height cell; all four positive.
  TCellSamples(std::int32_t source_width, std::int32_t source_height, std::int32_t cell_width,
               std::int32_t cell_height);

  // Whether anything is left out: the source is longer than the cell along
  // an axis.
  bool Reduces() const { return width_ < source_width_ || height_ < source_height_; }
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  // The source row that kept row r is.
  std::int32_t SourceRow(std::int32_t r) const;
  // The source column of each kept column, Width() of them (none when
  // nothing is left out).
  const std::vector<std::int32_t>& Columns() const { return columns_; }

  // What follows is for a source it reduces.
  // A display-format image of Width() × Height() to keep the samples in;
  // EOSError (ENOMEM) as image creation raises it.
  std::shared_ptr<TImageData> CreateImage() const;
  // Kept row `r`, converted from its source row `row` as `format` says,
  // into `image` (from CreateImage).
  void KeepRow(std::int32_t r, const TSourceFormat& format, const std::uint8_t* row,
               TImageData& image) const;
  // The kept pixels of a whole image in memory.
  std::shared_ptr<TImageData> Keep(const TImageData& source, const TSourceFormat& format) const;

 private:
  std::int32_t source_width_;
  std::int32_t source_height_;
  std::int32_t cell_height_;
  std::int32_t width_;
  std::int32_t height_;
  std::vector<std::int32_t> columns_;
};

}  // namespace glyphstrip
