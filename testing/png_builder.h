// Builds PNG files byte by byte for tests and fuzz seeds, independently of
// the decoder: its own CRC-32 and Adler-32, and pixel data in stored
// (uncompressed) deflate blocks, so a fault in the reader cannot hide behind
// the same fault in the writer. Any field can be set, including wrong ones.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing/bmp_builder.h"

namespace glyphstrip::testkit {

// Samples a pixel holds for a PNG colour type (1 grey, 2 grey + alpha,
// 3 RGB, 4 RGBA; palette indices are one sample).
int PngChannels(std::uint8_t color_type);

struct PngChunk {
  std::string type;  // four letters
  Bytes data;
  std::optional<std::uint32_t> crc = std::nullopt;  // default: the right one
};

struct PngLayout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint8_t bit_depth = 8;
  std::uint8_t color_type = 6;
  std::uint8_t interlace = 0;  // 1: Adam7
  Bytes palette;               // PLTE data, R, G, B a entry; none when empty
  std::optional<Bytes> trns;   // tRNS data as stored
  // Every sample at the file's depth, row by row from the top, PngChannels
  // of them a pixel (0 … 2^depth − 1).
  std::vector<std::uint16_t> samples;
  std::vector<PngChunk> before_idat;  // after PLTE and tRNS
  std::vector<PngChunk> after_idat;   // before IEND
  std::size_t idat_piece = 0;         // splits the zlib stream into IDATs this long; 0: one
};

// The scanlines a decoder inflates: each pass of an interlaced image (empty
// passes left out), each row led by filter byte 0, samples big-endian and
// packed from the high bit.
Bytes PngScanlines(const PngLayout& layout);
// `data` as a zlib stream of stored blocks.
Bytes ZlibStored(const Bytes& data);
std::uint32_t PngCrc(const std::string& type, const Bytes& data);
// One chunk: length, type, data, CRC.
Bytes PngChunkBytes(const PngChunk& chunk);
// IHDR's 13 bytes.
Bytes PngIhdr(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth,
              std::uint8_t color_type, std::uint8_t interlace);

// Signature, IHDR, PLTE, tRNS, the extra chunks, IDAT, IEND.
Bytes BuildPng(const PngLayout& layout);

// An 8-bit RGBA (colour type 6) or RGB (type 2, alpha left out) image of
// `argb(x, y)`, 0xAARRGGBB, as a layout to build or to change first.
PngLayout PngOfArgb(int width, int height, bool alpha,
                    const std::function<std::uint32_t(int x, int y)>& argb);

}  // namespace glyphstrip::testkit
