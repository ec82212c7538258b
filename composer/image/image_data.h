// The pixels of one image and the file facts that travel with them. Shared
// between bitmap objects by std::shared_ptr; a writer detaches first
// (TBitmap), so an image that more than one owner holds is never changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "composer/base/graphics_types.h"

namespace glyphstrip {

// Refused before any allocation: no glyph comes near it, and it keeps a
// hostile header from making the process allocate what the file lacks.
inline constexpr std::size_t kMaxImageBytes = std::size_t{1} << 30;

// Zero-initialised bytes whose pages are not touched until used: calloc for
// small images, a mapping of their own in 2 MiB pages for large ones.
class TPixelBuffer {
 public:
  TPixelBuffer() = default;
  explicit TPixelBuffer(std::size_t size);
  TPixelBuffer(const TPixelBuffer& other);
  TPixelBuffer& operator=(const TPixelBuffer&) = delete;
  TPixelBuffer(TPixelBuffer&&) noexcept = default;
  TPixelBuffer& operator=(TPixelBuffer&&) noexcept = default;

  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return size_; }

 private:
  struct Free {
    std::size_t mapped;  // length of an own mapping; 0 (value-initialised) for calloc
    void operator()(std::uint8_t* p) const noexcept;
  };
  void Allocate(std::size_t size);
  std::unique_ptr<std::uint8_t[], Free> bytes_;
  std::size_t size_ = 0;
};

// One colour mask decoded into where its bits sit and how many there are.
struct TChannelMask {
  std::uint32_t mask = 0;
  std::uint8_t shift = 0;  // position of the lowest set bit
  std::uint8_t bits = 0;   // number of bits from there up to the highest set bit

  static TChannelMask FromMask(std::uint32_t mask);
  // The channel's value widened to 8 bits: (2·v·255 + m) / (2·m), m = 2^bits − 1.
  std::uint8_t Extract(std::uint32_t pixel) const;
};

struct TImageData {
  std::int32_t width = 0;
  std::int32_t height = 0;            // always positive; rows are stored top-down
  std::uint16_t bits_per_pixel = 32;  // of the stored pixels
  TPixelFormat pixel_format = pfDevice;
  bool decoded_from_rle = false;  // held in the display format, never premultiplied
  std::size_t stride = 0;         // bytes per stored row, a multiple of 4

  // Red, green and blue masks for 16- and 32-bit pixels (5-5-5 for plain
  // 16-bit files, 8-8-8 for plain 32-bit and the display format).
  std::array<TChannelMask, 3> masks{};
  // Entries as the file holds them, B, G, R and the reserved byte (0 for the
  // 3-byte entries of a core header).
  std::vector<std::uint32_t> palette;
  TPixelBuffer pixels;

  // What the file said, kept with the image and reported by `info`.
  std::uint32_t header_size = 0;
  std::uint32_t compression = 0;
  std::uint16_t file_bits_per_pixel = 0;
  bool top_down = false;
  std::int32_t x_pels_per_meter = 0;
  std::int32_t y_pels_per_meter = 0;
  std::uint32_t colors_used = 0;
  std::uint32_t colors_important = 0;

  // A zero-filled image of the given size and storage depth. Raises
  // EOSError (ENOMEM) when the buffer would exceed kMaxImageBytes or its
  // size arithmetic overflows; nothing is allocated then.
  static std::shared_ptr<TImageData> Create(std::int32_t width, std::int32_t height,
                                            std::uint16_t bits_per_pixel);
  // The same image's size, depth and stride without its pixels, with the
  // same refusal: what a reader knows before it reads any pixel.
  static TImageData Describe(std::int32_t width, std::int32_t height, std::uint16_t bits_per_pixel);
  // A width × height image in the display format (32-bit BGRA, pfDevice).
  static std::shared_ptr<TImageData> CreateDevice(std::int32_t width, std::int32_t height);

  bool Empty() const { return width == 0 || height == 0; }
  // Images whose pixels the alpha rules premultiply and un-premultiply.
  bool HasAlphaBytes() const { return bits_per_pixel == 32 && !decoded_from_rle; }
  std::uint8_t* Row(std::int32_t y) { return pixels.data() + static_cast<std::size_t>(y) * stride; }
  const std::uint8_t* Row(std::int32_t y) const {
    return pixels.data() + static_cast<std::size_t>(y) * stride;
  }
};

// Bytes per row for a width and depth, padded to 32 bits; false on overflow.
bool RowStride(std::int64_t width, std::uint32_t bits_per_pixel, std::size_t& stride);

}  // namespace glyphstrip
