// A PNG file opened as a source: its signature and every chunk up to the
// image data read and checked when it is opened, its pixels decoded when
// the composition asks for them, row by row, keeping only what its cell
// takes. A PNG with alpha (colour types 4 and 6, or any type with a tRNS
// chunk) is a 32-bit source (pf32bit) whose fourth byte is the PNG's alpha
// as stored; one without is a 24-bit source (pf24bit). Rows top-down, B, G,
// R(, A).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "composer/image/image_data.h"
#include "composer/image/source.h"
#include "composer/io/source_bytes.h"

namespace glyphstrip {

// What the PNG's header says, as `info` reports it.
struct TPngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bit_depth = 0;
  std::uint8_t color_type = 0;
  bool interlaced = false;
  bool has_transparency = false;  // a tRNS chunk the decoder accepted

  bool HasAlpha() const { return color_type == 4 || color_type == 6 || has_transparency; }
};

// Whether `head` begins with the eight bytes of the PNG signature.
bool IsPngSignature(std::span<const std::uint8_t> head);

class TPngSource final : public TSource {
 public:
  // Raises EInvalidGraphic when the bytes do not begin with the signature or
  // their chunks are not a PNG's, EReadError when they end early, and
  // EOSError (ENOMEM) when the image would break the 1 GiB rule, before any
  // pixel is decoded.
  explicit TPngSource(std::unique_ptr<const TSourceBytes> bytes);
  ~TPngSource() override;

  const TPngHeader& Header() const;

  // The whole image. Samples of 16 bits keep their high byte; 1-, 2- and
  // 4-bit grey scale to v · 255 / (2ⁿ − 1); palette indices past the palette
  // are opaque black; gamma and colour chunks are not applied. Raises as the
  // constructor does for what follows the header.
  std::shared_ptr<TImageData> ReadImage();
  // Decodes every row and keeps none: the failures ReadImage would raise,
  // without holding the image (an interlaced one excepted).
  void DecodeAll();

  const TRowSource& Prepare(const TCellCopy& cell) override;

  // The bytes the decoder was handed: the chunks up to the image data and
  // as much of it as the rows took, never what follows the image.
  std::uint64_t DecoderBytes() const;

 private:
  class TDecoding;
  // Decodes the rows in order, handing each to `take` (its row index, its
  // bytes), then reads the rest of the file.
  void DecodeRows(const std::function<void(std::int32_t, const std::uint8_t*)>& take);

  std::unique_ptr<TDecoding> decoding_;
  std::shared_ptr<TImageData> decoded_;
  std::unique_ptr<TRowSource> rows_;
};

}  // namespace glyphstrip
