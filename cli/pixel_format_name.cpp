#include "cli/pixel_format_name.h"

#include <array>

namespace glyphstrip::cli {

std::string_view PixelFormatName(TPixelFormat format) {
  // In the order of the enumeration, whose values are part of the interface.
  static constexpr std::array<std::string_view, 9> kNames = {"pfDevice", "pf1bit",  "pf4bit",
                                                             "pf8bit",   "pf15bit", "pf16bit",
                                                             "pf24bit",  "pf32bit", "pfCustom"};
  return kNames.at(format);
}

}  // namespace glyphstrip::cli
