// A BMP file opened for reading: its headers and colour table read and
// checked, its pixels left in the file until asked for, whole or by rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "composer/bmp/bmp_layout.h"
#include "composer/image/image_data.h"
#include "composer/io/source_file.h"

namespace glyphstrip {

class TBmpFile {
 public:
  // Opens `file_name` (relative to the current directory) and reads what
  // precedes the pixels. Raises what LoadFromFile raises before any pixel is
  // read: EFOpenError, EReadError, EInvalidGraphic, and EOSError for an image
  // too large to create.
  explicit TBmpFile(const std::string& file_name);
  ~TBmpFile();
  TBmpFile(const TBmpFile&) = delete;
  TBmpFile& operator=(const TBmpFile&) = delete;

  // The image the file makes, everything but its pixels; 0 × 0 for a
  // 0-byte file.
  const TImageData& Facts() const { return facts_; }
  bool IsRle() const { return !empty_ && layout_.header.IsRle(); }

  // The whole image, as ReadBmpFile reads it.
  std::shared_ptr<TImageData> ReadImage() const;

  // Bytes begin … begin + span − 1 of image rows first … first + count − 1,
  // counted from the top as displayed, into `into` at `span` bytes a row;
  // what the file does not reach is zero, as in a loaded image. Not for RLE
  // files. At most kMaxRowsRead rows a call; safe to call from several
  // threads at once.
  void ReadImageRows(std::int32_t first, std::int32_t count, std::size_t begin, std::size_t span,
                     std::uint8_t* into) const;
  static constexpr std::int32_t kMaxRowsRead = 1024;

  // Whether the loaded image's fourth bytes would all be zero, pixels the
  // file lacks included: the case the reader makes opaque.
  bool FourthBytesAllZero() const;

 private:
  TSourceFile file_;
  bool empty_ = false;
  std::size_t file_size_ = 0;
  std::vector<std::uint8_t> head_;  // the file's first bytes, headers and table included
  TBmpLayout layout_;
  TImageData facts_;
  std::size_t pixel_bytes_ = 0;  // from layout_.data_offset on
};

}  // namespace glyphstrip
