// Reading Windows BMP files into image data.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "composer/image/image_data.h"

namespace glyphstrip {

// Parses a whole BMP file held in memory. Zero bytes give an empty 0 × 0
// image (pfDevice). Raises EReadError, EInvalidGraphic or EOSError.
std::shared_ptr<TImageData> ReadBmp(std::span<const std::uint8_t> file);

// Opens, reads and closes `file_name` (relative to the current directory).
// Raises EFOpenError when it cannot be opened or is not a regular file, and
// whatever ReadBmp raises.
std::shared_ptr<TImageData> ReadBmpFile(const std::string& file_name);

}  // namespace glyphstrip
