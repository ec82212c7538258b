/*
 * Builds SVG text by plain concatenation, so attributes, body and prolog reach the document
 * unescaped, exactly as given. The byte forms are made from that text, and the gzip wrapper works
 * on bytes of whatever kind.
 */
#include "testing/svg_builder.h"

#include <zlib.h>

#include <cstdio>
#include <stdexcept>

namespace glyphstrip::testkit {

std::string SvgText(const std::string& attributes, const std::string& body,
                    const std::string& prolog) {
  return prolog + "<svg xmlns=\"http://www.w3.org/2000/svg\" " + attributes + ">" + body + "</svg>";
}

Bytes TextBytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

Bytes SvgBytes(const std::string& attributes, const std::string& body, const std::string& prolog) {
  return TextBytes(SvgText(attributes, body, prolog));
}

Bytes Gzip(const Bytes& data) {
  z_stream z{};
  // 16 + 15: the gzip wrapper.
  if (deflateInit2(&z, 9, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // deflateBound gives the largest size the output can reach, so one call with Z_FINISH can end
  // the stream and no loop is needed.
  Bytes out(deflateBound(&z, data.size()) + 32);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  // Checked after deflateEnd, so that zlib's state is freed before the throw as well.
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

std::string SvgRect(int x, int y, int width, int height, std::uint32_t rgb, double opacity) {
  // Room for #, six hex digits and the terminating zero; the mask drops a set top byte, so
  // 0xFF0A0B0C gives #0A0B0C.
  char fill[8];
  std::snprintf(fill, sizeof fill, "#%06X", rgb & 0xFFFFFFu);
  return "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
         std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" fill=\"" + fill +
         "\" fill-opacity=\"" + std::to_string(opacity) + "\" shape-rendering=\"crispEdges\"/>";
}

}  // namespace glyphstrip::testkit
