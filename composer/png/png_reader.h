// Reading whole PNG files into image data of the class the composer knows
// (composer/png/png_source.h says how).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "composer/image/image_data.h"
#include "composer/png/png_source.h"

namespace glyphstrip {

struct TPngImage {
  TPngHeader header;
  std::shared_ptr<TImageData> image;
};

// Whether the named file begins with the PNG signature; false when it cannot
// be read, so that its reader reports why.
bool IsPngFile(const std::string& file_name);

// A whole PNG file held in memory. Raises as TPngSource and ReadImage do.
TPngImage ReadPng(std::span<const std::uint8_t> file);

// The same from the named file, streamed: only the decoded image is held.
// EFOpenError as a bitmap's LoadFromFile raises it.
TPngImage ReadPngFile(const std::string& file_name);

}  // namespace glyphstrip
