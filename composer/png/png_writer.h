// Writing the strip as an 8-bit RGBA PNG (colour type 6) holding exactly the
// pixels the BMP save writes: un-premultiplied when the alpha mode is
// afDefined, B, G, R, A turned into R, G, B, A, the top row first.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "composer/base/graphics_types.h"
#include "composer/image/image_data.h"

namespace glyphstrip {

// Takes the file's bytes in order.
using TPngSink = std::function<void(std::span<const std::uint8_t> bytes)>;

// The PNG bytes of `image`; an empty image writes nothing, as the BMP save
// writes a 0-byte file for it. What the sink raises passes through.
void WritePng(const TImageData& image, TAlphaFormat alpha_format, const TPngSink& sink);

// Replaces `file_name` atomically, with the BMP save's refusals and errors:
// EFCreateError before anything is converted, EWriteError when a write fails
// (the previous file stays).
void SavePngFile(const TImageData& image, TAlphaFormat alpha_format, const std::string& file_name);

}  // namespace glyphstrip
