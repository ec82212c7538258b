// A BMP file opened as a source: its headers and colour table read and
// checked when it is opened, its pixels left where they are until asked for,
// whole (what LoadFromFile installs) or as the rows of a copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "composer/bmp/bmp_layout.h"
#include "composer/image/image_data.h"
#include "composer/image/source.h"
#include "composer/io/source_bytes.h"

namespace glyphstrip {

class TBmpSource final : public TSource {
 public:
  // Reads what precedes the pixels. Raises what LoadFromFile raises before
  // any pixel is read: EReadError, EInvalidGraphic, and EOSError for an image
  // too large to create. A 0-byte file is an empty 0 × 0 image.
  explicit TBmpSource(std::unique_ptr<const TSourceBytes> bytes);
  ~TBmpSource() override;

  bool IsRle() const { return !empty_ && layout_.header.IsRle(); }

  // The whole image, as LoadFromFile installs it.
  std::shared_ptr<TImageData> ReadImage();

  // Uncompressed rows straight from the file; an RLE image decoded whole
  // and kept at the cell's samples.
  const TRowSource& Prepare(const TCellCopy& cell) override;

  // Bytes begin … begin + span − 1 of image rows first … first + count − 1,
  // counted from the top as displayed, into `into` at `span` bytes a row,
  // exactly as they stand in the loaded image: what the file does not reach
  // is zero, and the fourth bytes the file leaves unused are 255. Not for
  // RLE files; after Prepare or ReadImage. At most kMaxRowsRead rows a call;
  // safe to call from several threads at once.
  void ReadImageRows(std::int32_t first, std::int32_t count, std::size_t begin, std::size_t span,
                     std::uint8_t* into) const;
  static constexpr std::int32_t kMaxRowsRead = 1024;

 private:
  class TFileRows;

  // Whether the image's fourth bytes are padding, the case the loaded image
  // makes opaque: 32 bits a pixel, no colour mask reaching them, and every
  // one zero, the pixels the file lacks included. Decided once.
  bool FourthBytesArePadding();
  // Reads the raw stored bytes (the rule not yet applied).
  void ReadStoredRows(std::int32_t first, std::int32_t count, std::size_t begin, std::size_t span,
                      std::uint8_t* into) const;
  std::shared_ptr<TImageData> DecodeRle();

  std::unique_ptr<const TSourceBytes> bytes_;
  bool empty_ = false;
  std::size_t file_size_ = 0;
  std::vector<std::uint8_t> head_;  // the file's first bytes, headers and table included
  TBmpLayout layout_;
  std::size_t pixel_bytes_ = 0;  // from layout_.data_offset on
  std::optional<bool> fourth_bytes_padding_;
  std::unique_ptr<TRowSource> rows_;
  std::shared_ptr<TImageData> decoded_;
};

}  // namespace glyphstrip
