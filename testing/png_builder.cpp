/*
 * Assembles PNG files from a layout without compressing anything. BuildPng writes the signature
 * and then the chunks, each framed by PngChunkBytes with its length and CRC. The image data goes
 * through PngScanlines, which packs rows with AppendRow, then through ZlibStored, and is cut into
 * IDAT chunks last. PngOfArgb only fills a layout, so a caller can alter it before building.
 */
#include "testing/png_builder.h"

#include <algorithm>
#include <array>

namespace glyphstrip::testkit {
namespace {

void PutBig32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

struct Pass {
  std::uint32_t x0, y0, dx, dy;
};
// Start and step of each Adam7 pass. Together they reach every pixel exactly once: an 8 × 8 tile
// splits into 1, 1, 2, 4, 8, 16 and 32 pixels.
constexpr std::array<Pass, 7> kAdam7 = {{{0, 0, 8, 8},
                                         {4, 0, 8, 8},
                                         {0, 4, 4, 8},
                                         {2, 0, 4, 4},
                                         {0, 2, 2, 4},
                                         {1, 0, 2, 2},
                                         {0, 1, 1, 2}}};

// Appends the pixels of row y that belong to the pass. Samples are indexed unchecked, so the
// layout must hold width * height * channels of them.
void AppendRow(const PngLayout& layout, std::uint32_t y, const Pass& pass, Bytes& out) {
  const int channels = PngChannels(layout.color_type);
  const int depth = layout.bit_depth;
  out.push_back(0);  // filter: none
  std::uint32_t bits = 0;
  int filled = 0;
  for (std::uint32_t x = pass.x0; x < layout.width; x += pass.dx) {
    for (int c = 0; c < channels; ++c) {
      const std::uint16_t v =
          layout.samples[(static_cast<std::size_t>(y) * layout.width + x) * channels + c];
      if (depth == 16) {
        out.push_back(static_cast<std::uint8_t>(v >> 8));
        out.push_back(static_cast<std::uint8_t>(v));
      } else if (depth == 8) {
        out.push_back(static_cast<std::uint8_t>(v));
      } else {
        // Earlier samples end up in higher bits: at depth 2, samples 1, 2, 3, 0 become 01 10 11 00
        // = 0x6C. Depths 1, 2 and 4 divide 8, so filled hits 8 exactly.
        bits = bits << depth | (v & ((1u << depth) - 1));
        filled += depth;
        if (filled == 8) {
          out.push_back(static_cast<std::uint8_t>(bits));
          bits = 0;
          filled = 0;
        }
      }
    }
  }
  // A partial last byte is moved up to the high bits: 1-bit samples 1, 0, 1 are stored as 0xA0.
  // The next row then starts on a fresh byte.
  if (filled > 0) out.push_back(static_cast<std::uint8_t>(bits << (8 - filled)));
}

}  // namespace

int PngChannels(std::uint8_t color_type) {
  switch (color_type) {
    case 2:
      return 3;
    case 4:
      return 2;
    case 6:
      return 4;
    default:
      return 1;
  }
}

Bytes PngScanlines(const PngLayout& layout) {
  Bytes out;
  if (layout.interlace == 0) {
    // A plain image is a single pass that starts at the origin and steps by one.
    for (std::uint32_t y = 0; y < layout.height; ++y) AppendRow(layout, y, {0, 0, 1, 1}, out);
    return out;
  }
  for (const Pass& pass : kAdam7) {
    // Without this test a one-pixel-wide image would get a lone filter byte from the second pass,
    // whose columns start at 4.
    if (pass.x0 >= layout.width || pass.y0 >= layout.height) continue;
    for (std::uint32_t y = pass.y0; y < layout.height; y += pass.dy) {
      AppendRow(layout, y, pass, out);
    }
  }
  return out;
}

Bytes ZlibStored(const Bytes& data) {
  Bytes out = {0x78, 0x01};
  std::size_t pos = 0;
  // The body runs once even for empty data, because the stream needs a block marked as last.
  do {
    // A stored block's length field has 16 bits, so 70,000 bytes become blocks of 65,535 and
    // 4,465.
    const std::size_t n = std::min<std::size_t>(data.size() - pos, 65535);
    const bool last = pos + n == data.size();
    out.push_back(last ? 1 : 0);
    out.push_back(static_cast<std::uint8_t>(n));
    out.push_back(static_cast<std::uint8_t>(n >> 8));
    // The length is repeated as its complement, which lets a decoder check it.
    out.push_back(static_cast<std::uint8_t>(~n));
    out.push_back(static_cast<std::uint8_t>(~n >> 8));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
               data.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
  } while (pos < data.size());
  // Adler-32 covers the raw data, not the block headers. The single byte 97 gives a = 98 and b =
  // 98, stored as 0x00620062.
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const std::uint8_t v : data) {
    a = (a + v) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(out, b << 16 | a);
  return out;
}

std::uint32_t PngCrc(const std::string& type, const Bytes& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  const auto feed = [&crc](std::uint8_t v) {
    crc ^= v;
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  };
  // The CRC covers type and data but not the length, as PNG defines it.
  for (const char c : type) feed(static_cast<std::uint8_t>(c));
  for (const std::uint8_t v : data) feed(v);
  return ~crc;
}

Bytes PngChunkBytes(const PngChunk& chunk) {
  Bytes out;
  PutBig32(out, static_cast<std::uint32_t>(chunk.data.size()));
  for (const char c : chunk.type) out.push_back(static_cast<std::uint8_t>(c));
  out.insert(out.end(), chunk.data.begin(), chunk.data.end());
  PutBig32(out, chunk.crc.value_or(PngCrc(chunk.type, chunk.data)));
  return out;
}

Bytes PngIhdr(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth,
              std::uint8_t color_type, std::uint8_t interlace) {
  Bytes ihdr;
  PutBig32(ihdr, width);
  PutBig32(ihdr, height);
  for (const std::uint8_t v :
       {bit_depth, color_type, std::uint8_t{0}, std::uint8_t{0}, interlace}) {
    ihdr.push_back(v);
  }
  return ihdr;
}

Bytes BuildPng(const PngLayout& layout) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto put = [&out](const PngChunk& chunk) {
    const Bytes bytes = PngChunkBytes(chunk);
    out.insert(out.end(), bytes.begin(), bytes.end());
  };
  put({"IHDR", PngIhdr(layout.width, layout.height, layout.bit_depth, layout.color_type,
                       layout.interlace)});
  if (!layout.palette.empty()) put({"PLTE", layout.palette});
  // An engaged but empty trns still writes a zero-length chunk, whereas an empty palette writes
  // none.
  if (layout.trns) put({"tRNS", *layout.trns});
  for (const PngChunk& chunk : layout.before_idat) put(chunk);
  const Bytes stream = ZlibStored(PngScanlines(layout));
  // A piece of 0 would never advance the loop, so it is replaced by the whole length. The zlib
  // header and checksum keep the stream from being empty, so at least one IDAT is written.
  const std::size_t piece = layout.idat_piece == 0 ? stream.size() : layout.idat_piece;
  for (std::size_t pos = 0; pos < stream.size(); pos += piece) {
    const std::size_t n = std::min(piece, stream.size() - pos);
    put({"IDAT", Bytes(stream.begin() + static_cast<std::ptrdiff_t>(pos),
                       stream.begin() + static_cast<std::ptrdiff_t>(pos + n))});
  }
  for (const PngChunk& chunk : layout.after_idat) put(chunk);
  put({"IEND", {}});
  return out;
}

PngLayout PngOfArgb(int width, int height, bool alpha,
                    const std::function<std::uint32_t(int x, int y)>& argb) {
  PngLayout png;
  png.width = static_cast<std::uint32_t>(width);
  png.height = static_cast<std::uint32_t>(height);
  png.color_type = alpha ? 6 : 2;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = argb(x, y);
      // Samples go in as R, G, B and then alpha: 0x80FF0010 becomes 255, 0, 16, 128.
      png.samples.insert(png.samples.end(), {static_cast<std::uint16_t>((v >> 16) & 0xFF),
                                             static_cast<std::uint16_t>((v >> 8) & 0xFF),
                                             static_cast<std::uint16_t>(v & 0xFF)});
      if (alpha) png.samples.push_back(static_cast<std::uint16_t>(v >> 24));
    }
  }
  return png;
}

}  // namespace glyphstrip::testkit
