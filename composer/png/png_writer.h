// Writing a strip as an 8-bit RGBA PNG (colour type 6) holding exactly the
// pixels the BMP save writes: un-premultiplied when asked, B, G, R, A turned
// into R, G, B, A, the top row first.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "composer/base/graphics_types.h"
#include "composer/image/display_rows.h"
#include "composer/image/image_data.h"

namespace glyphstrip {

// Takes the file's bytes in order.
using TPngSink = std::function<void(std::span<const std::uint8_t> bytes)>;

// The PNG bytes of `rows`; a strip without pixels writes nothing, as the BMP
// save writes a 0-byte file for it. What the sink raises, and what reading
// the rows raises, passes through.
void WritePng(const TDisplayRows& rows, bool unpremultiply, const TPngSink& sink);

// Replaces `file_name` atomically, with the BMP save's refusals and errors:
// EFCreateError before any row is read, EWriteError when a write fails (the
// previous file stays).
void SavePngFile(const TDisplayRows& rows, bool unpremultiply, const std::string& file_name);

// An image in memory, un-premultiplied as the bitmap object saves it
// (alpha_format afDefined and alpha bytes).
void WritePng(const TImageData& image, TAlphaFormat alpha_format, const TPngSink& sink);
void SavePngFile(const TImageData& image, TAlphaFormat alpha_format, const std::string& file_name);

}  // namespace glyphstrip
