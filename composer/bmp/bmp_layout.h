// The steps of reading a BMP file that come before and after its pixels,
// shared by reading from memory and reading rows straight from a file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "composer/base/byte_reader.h"
#include "composer/bmp/bmp_read_header.h"
#include "composer/bmp/bmp_read_rle.h"
#include "composer/image/image_data.h"

namespace glyphstrip {

// What the headers say, read before any pixel.
struct TBmpLayout {
  TBmpHeader header;
  std::array<std::uint32_t, 3> masks{};  // red, green, blue
  std::vector<std::uint32_t> palette;
  std::size_t data_offset = 0;  // where the pixel data starts in the file
};

// How many of the file's first bytes hold every header, the mask block and
// the colour table, judged from `first` (at least the first 18 bytes when the
// file has them); never less than first.size().
std::size_t BmpHeadBytes(std::span<const std::uint8_t> first);
// The offset just past the bitmap header, judged the same way: what lies
// between the first fields of a long header and this is never consulted.
std::uint64_t BmpHeaderEnd(std::span<const std::uint8_t> first);

// Reads and checks the headers, the masks and the colour table from `head`,
// which holds the file's bytes up to BmpHeadBytes of it (the whole file, or
// those bytes with a long header's unconsulted middle left out). Raises as
// ReadBmp does for these parts.
TBmpLayout ReadBmpLayout(TByteReader head);

// The zero-filled image the pixels go into; EOSError when it cannot be made.
std::shared_ptr<TImageData> CreateBmpImage(const TBmpLayout& layout);
// The same image described without pixels, with the same refusal.
TImageData DescribeBmpImage(const TBmpLayout& layout);

// The pixel bytes to read from data_offset on, capped by the end of the file.
std::size_t BmpPixelBytes(const TBmpLayout& layout, const TImageData& image, std::size_t file_size);

// The bytes an uncompressed image's pixels take, the last row's padding
// left out: a file with fewer leaves pixels zero.
std::size_t BmpPixelBytesNeeded(const TImageData& image);

// Decodes an RLE file's data as `read` gives it, a bounded buffer at a time;
// false when the data ends before the image does (DecodeRle).
bool DecodeBmpRle(const TBmpLayout& layout, const TRleRead& read, TImageData& image);

// Masks, the pixel format and the file facts, once the pixels are in.
void FinishBmpImage(TBmpLayout&& layout, TImageData& image);

}  // namespace glyphstrip
