// Writing a strip as a Windows BMP file: the 32-bit display format, a file
// header, a 40-byte info header and the rows bottom-up.
#pragma once

#include <iosfwd>
#include <string>

#include "composer/base/graphics_types.h"
#include "composer/image/display_rows.h"
#include "composer/image/image_data.h"

namespace glyphstrip {

// The BMP bytes of `rows`, un-premultiplied on the way out when
// `unpremultiply`. Nothing for a strip without pixels. EWriteError when the
// stream fails; what reading the rows raises passes through.
void WriteBmp(const TDisplayRows& rows, bool unpremultiply, std::ostream& out);

// Replaces `file_name` atomically: a temporary file beside it is written
// and renamed over it (TAtomicFile). EFCreateError when it cannot be created
// (before any row is read), EWriteError when writing fails; on any failure
// the previous file stays and the temporary file is removed.
void SaveBmpFile(const TDisplayRows& rows, bool unpremultiply, const std::string& file_name);

// An image in memory, as the bitmap object saves it: un-premultiplied when
// alpha_format is afDefined and its pixels carry alpha bytes; any other
// layout is converted into the display format row by row.
void WriteBmp(const TImageData& image, TAlphaFormat alpha_format, std::ostream& out);
void SaveBmpFile(const TImageData& image, TAlphaFormat alpha_format, const std::string& file_name);

}  // namespace glyphstrip
