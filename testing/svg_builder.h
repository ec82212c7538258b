// SVG documents for tests and fuzz seeds: a root element with the
// attributes given and a body, and the same text in a gzip wrapper.
#pragma once

#include <cstdint>
#include <string>

#include "testing/bmp_builder.h"

namespace glyphstrip::testkit {

// `<svg xmlns=… ATTRIBUTES>BODY</svg>`, after `prolog` (an XML declaration,
// a document type, comments …).
std::string SvgText(const std::string& attributes, const std::string& body = "",
                    const std::string& prolog = "");
Bytes SvgBytes(const std::string& attributes, const std::string& body = "",
               const std::string& prolog = "");
Bytes TextBytes(const std::string& text);

// `data` as one gzip member (zlib's deflate in its gzip wrapper).
Bytes Gzip(const Bytes& data);

// A rectangle on whole pixels in one colour (0xRRGGBB) at `opacity`, which
// the renderer fills without smoothing any edge: its pixels are exactly
// the colour premultiplied by round(opacity · 255).
std::string SvgRect(int x, int y, int width, int height, std::uint32_t rgb, double opacity = 1);

}  // namespace glyphstrip::testkit
