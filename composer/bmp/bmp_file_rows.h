// The rows of an uncompressed BMP file as a copy's source, read straight from
// the file: the copy sees the pixels LoadFromFile would have put in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "composer/bmp/bmp_file.h"
#include "composer/image/row_source.h"

namespace glyphstrip {

class TBmpFileRows final : public TRowSource {
 public:
  // `premultiply`: as a work bitmap that is afDefined premultiplies a 32-bit
  // image on its load. Not for RLE files.
  TBmpFileRows(const TBmpFile& file, bool premultiply);

  bool ReadsIntoRoom() const override { return true; }
  TRows Rows(std::int32_t first, std::int32_t last, std::size_t begin, std::size_t span,
             std::uint8_t* room) const override;

 private:
  const TBmpFile& file_;
};

}  // namespace glyphstrip
