#include "cli/png_info.h"

#include <sstream>

#include "cli/json.h"
#include "cli/pixel_format_name.h"

namespace glyphstrip::cli {

std::string PngHumanLine(const std::string& file, const TPngImage& png) {
  std::ostringstream line;
  line << file << ": " << png.header.width << 'x' << png.header.height << ' '
       << PixelFormatName(png.image->pixel_format) << ", PNG colour type "
       << int{png.header.color_type} << ", " << int{png.header.bit_depth} << "-bit, "
       << (png.header.interlaced ? "interlaced" : "not interlaced");
  return line.str();
}

std::string PngJsonLine(const std::string& file, const TPngImage& png) {
  return TJsonObject()
      .String("file", file)
      .String("format", "png")
      .Number("width", png.header.width)
      .Number("height", png.header.height)
      .String("pixel_format", PixelFormatName(png.image->pixel_format))
      .Number("bit_depth", png.header.bit_depth)
      .Number("color_type", png.header.color_type)
      .Bool("interlaced", png.header.interlaced)
      .Text();
}

}  // namespace glyphstrip::cli
