// The names scripts see for a pixel format ("pf32bit", …).
#pragma once

#include <string_view>

#include "composer/base/graphics_types.h"

namespace glyphstrip::cli {

std::string_view PixelFormatName(TPixelFormat format);

}  // namespace glyphstrip::cli
