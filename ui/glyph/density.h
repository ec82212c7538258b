// Art drawn for two device pixels a pixel (the @2x set): where the previews
// show it in place of the 1x strip.
#pragma once

namespace glyphstrip {

inline constexpr int kDensity2x = 2;

// A surface of this many device pixels a pixel or more shows the @2x strip,
// one of its pixels to a device pixel; any other shows the 1x strip as
// before, one of its pixels to a logical pixel.
inline bool Shows2x(double device_pixel_ratio) {
  return device_pixel_ratio >= kDensity2x;
}

}  // namespace glyphstrip
