// Reading PNG files into image data of the class the composer knows: a PNG
// with alpha (colour types 4 and 6, or any type with a tRNS chunk) becomes a
// 32-bit source (pf32bit) whose fourth byte is the PNG's alpha as stored; one
// without becomes a 24-bit source (pf24bit). Rows top-down, B, G, R(, A).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "composer/image/image_data.h"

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

struct TPngImage {
  TPngHeader header;
  std::shared_ptr<TImageData> image;
};

// Whether `head` begins with the eight bytes of the PNG signature.
bool IsPngSignature(std::span<const std::uint8_t> head);

// Whether the named file begins with the PNG signature; false when it cannot
// be read, so that its reader reports why.
bool IsPngFile(const std::string& file_name);

// A whole PNG file held in memory. Samples of 16 bits keep their high byte;
// 1-, 2- and 4-bit grey scale to v · 255 / (2ⁿ − 1); palette indices past
// the palette are opaque black; gamma and colour chunks are not applied.
// Raises EReadError when the file ends early, EOSError (ENOMEM) when the
// image would break the 1 GiB rule (before any pixel is decoded), and
// EInvalidGraphic for anything else that is not a valid PNG.
TPngImage ReadPng(std::span<const std::uint8_t> file);

// The same from the named file, streamed: only the decoded image is held.
// EFOpenError as a bitmap's LoadFromFile raises it.
TPngImage ReadPngFile(const std::string& file_name);

}  // namespace glyphstrip
