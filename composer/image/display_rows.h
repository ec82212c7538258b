// The pixels of a strip as its writers take them: 32-bit B, G, R and the
// fourth byte, premultiplied as the strip holds them, any rows at a time.
// A strip composed on the way out and an image in memory both give them
// so, and the BMP and PNG writers read nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "composer/image/image_data.h"
#include "composer/image/pixel_convert.h"

namespace glyphstrip {

class TDisplayRows {
 public:
  // What one thread's reads work in, kept from read to read.
  class TRoom {
   public:
    virtual ~TRoom() = default;
  };

  TDisplayRows(std::int32_t width, std::int32_t height) : width_(width), height_(height) {}
  virtual ~TDisplayRows() = default;
  TDisplayRows(const TDisplayRows&) = delete;
  TDisplayRows& operator=(const TDisplayRows&) = delete;

  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  std::size_t RowBytes() const { return static_cast<std::size_t>(width_) * 4; }

  // Pixels of rows first_row … first_row + rows − 1 (from the top) and
  // columns first_column … first_column + columns − 1, all inside.
  struct TWindow {
    std::int32_t first_row = 0;
    std::int32_t rows = 0;
    std::int32_t first_column = 0;
    std::int32_t columns = 0;
  };

  // A room for one thread; made on the thread that starts the work.
  virtual std::unique_ptr<TRoom> MakeRoom() const = 0;
  // The window's pixels into `out`, a row's `stride` bytes apart, the rows
  // in order or the last of them first when `bottom_up`. Calls with distinct
  // rooms may run at once. Raises what reading the pixels raises.
  virtual void ReadPixels(const TWindow& window, std::uint8_t* out, std::size_t stride,
                          bool bottom_up, TRoom& room) const = 0;
  // Whole rows first … first + count − 1.
  void ReadRows(std::int32_t first, std::int32_t count, std::uint8_t* out, std::size_t stride,
                bool bottom_up, TRoom& room) const {
    ReadPixels({first, count, 0, width_}, out, stride, bottom_up, room);
  }
  // Row y where it already lies in memory in this layout, else nullptr.
  virtual const std::uint8_t* RowInMemory(std::int32_t) const { return nullptr; }

 private:
  std::int32_t width_;
  std::int32_t height_;
};

// The rows of an image in memory: its own where it is in the display
// layout, else each converted as the canvas copy converts it.
class TImageDisplayRows final : public TDisplayRows {
 public:
  // `image` must outlive this and stay unchanged.
  explicit TImageDisplayRows(const TImageData& image);

  std::unique_ptr<TRoom> MakeRoom() const override;
  void ReadPixels(const TWindow& window, std::uint8_t* out, std::size_t stride, bool bottom_up,
                  TRoom& room) const override;
  const std::uint8_t* RowInMemory(std::int32_t y) const override;

 private:
  const TImageData& image_;
  const bool display_layout_;
  TSourceFormat format_;
};

}  // namespace glyphstrip
