/*
 * Maps the kept pixels of a shrinking copy back to their source, columns through a table built
 * once and rows on demand, and converts them row by row into a smaller image.
 */
#include "composer/image/cell_samples.h"

#include <algorithm>

#include "composer/image/sampling.h"

namespace glyphstrip {

TCellSamples::TCellSamples(std::int32_t source_width, std::int32_t source_height,
                           std::int32_t cell_width, std::int32_t cell_height)
    : source_width_(source_width),
      source_height_(source_height),
      cell_height_(cell_height),
      width_(std::min(source_width, cell_width)),
      height_(std::min(source_height, cell_height)) {
  // Only what is kept needs its columns; the table is no larger than the
  // kept image it describes.
  if (!Reduces()) return;
  columns_.resize(static_cast<std::size_t>(width_));
  for (std::int32_t c = 0; c < width_; ++c) {
    // A source reduced only in height still gets a table, since KeepRow reads it either way: 30 ×
    // 100 into a 40 × 50 cell keeps 30 × 50, with columns 0 to 29.
    columns_[static_cast<std::size_t>(c)] =
        width_ < source_width_
            ? static_cast<std::int32_t>(SampledStep(c, cell_width, source_width_))
            : c;
  }
}

std::int32_t TCellSamples::SourceRow(std::int32_t r) const {
  // A source no taller than the cell keeps its rows unscaled.
  return height_ < source_height_
             ? static_cast<std::int32_t>(SampledStep(r, cell_height_, source_height_))
             : r;
}

std::shared_ptr<TImageData> TCellSamples::CreateImage() const {
  return TImageData::CreateDevice(width_, height_);
}

void TCellSamples::KeepRow(std::int32_t r, const TSourceFormat& format, const std::uint8_t* row,
                           TImageData& image) const {
  // ConvertRow reads width_ entries, so this must not run when Reduces() is false and the table is
  // empty.
  ConvertRow(format, row, columns_.data(), width_, reinterpret_cast<std::uint32_t*>(image.Row(r)));
}

std::shared_ptr<TImageData> TCellSamples::Keep(const TImageData& source,
                                               const TSourceFormat& format) const {
  auto kept = CreateImage();
  for (std::int32_t r = 0; r < height_; ++r) KeepRow(r, format, source.Row(SourceRow(r)), *kept);
  return kept;
}

}  // namespace glyphstrip
