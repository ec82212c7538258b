// Writing an image as a Windows BMP file.
#pragma once

#include <iosfwd>
#include <string>

#include "composer/base/graphics_types.h"
#include "composer/image/image_data.h"

namespace glyphstrip {

// The BMP bytes of `image` (32-bit display format: file header, 40-byte info
// header, rows bottom-up), un-premultiplied on the way out when alpha_format
// is afDefined. An empty image writes nothing. EWriteError on failure.
void WriteBmp(const TImageData& image, TAlphaFormat alpha_format, std::ostream& out);

// Replaces `file_name` atomically: a temporary file beside it is written
// and renamed over it (TAtomicFile). EFCreateError when it cannot be created
// (nothing converted), EWriteError when writing fails (the previous file
// stays, the temporary file is removed).
void SaveBmpFile(const TImageData& image, TAlphaFormat alpha_format, const std::string& file_name);

}  // namespace glyphstrip
