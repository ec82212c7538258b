// Where a scaled copy reads its source: stored rows, handed out a block at a
// time, from an image in memory or straight from a file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "composer/image/image_data.h"
#include "composer/image/pixel_convert.h"

namespace glyphstrip {

// A block of rows: the first's bytes start at `data`, row k of the block at
// data + k · stride.
struct TRows {
  const std::uint8_t* data = nullptr;
  std::size_t stride = 0;
};

class TRowSource {
 public:
  TRowSource(const TSourceFormat& format, std::int32_t width, std::int32_t height,
             std::size_t stride)
      : format_(format), width_(width), height_(height), stride_(stride) {}
  virtual ~TRowSource() = default;
  TRowSource(const TRowSource&) = delete;
  TRowSource& operator=(const TRowSource&) = delete;

  const TSourceFormat& Format() const { return format_; }
  std::int32_t Width() const { return width_; }
  std::int32_t Height() const { return height_; }
  // Bytes a stored row takes, padding included.
  std::size_t Stride() const { return stride_; }

  // Whether Rows reads into the caller's room (false: the rows are in memory
  // already and the room is not touched).
  virtual bool ReadsIntoRoom() const = 0;

  // Bytes begin … begin + span − 1 of rows first … last (from the top, inside
  // the source, at most kMaxBlockRows of them), readable until the next call
  // with the same room. `room` holds (last − first + 1) · span bytes and is
  // the caller's alone; calls with distinct rooms may run at the same time.
  virtual TRows Rows(std::int32_t first, std::int32_t last, std::size_t begin, std::size_t span,
                     std::uint8_t* room) const = 0;
  static constexpr std::int32_t kMaxBlockRows = 1024;

 private:
  TSourceFormat format_;
  std::int32_t width_;
  std::int32_t height_;
  std::size_t stride_;
};

// The rows of an image in memory, pointed at where they are.
class TImageRows final : public TRowSource {
 public:
  explicit TImageRows(const TImageData& image);
  // With its 32-bit pixels premultiplied by their fourth bytes on the way,
  // as a load into a work bitmap whose alpha mode is afDefined does.
  TImageRows(const TImageData& image, bool premultiply);

  bool ReadsIntoRoom() const override { return false; }
  TRows Rows(std::int32_t first, std::int32_t last, std::size_t begin, std::size_t span,
             std::uint8_t* room) const override;

 private:
  const TImageData& image_;
};

}  // namespace glyphstrip
