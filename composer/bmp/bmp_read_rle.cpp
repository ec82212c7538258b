#include "composer/bmp/bmp_read_rle.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace glyphstrip {
namespace {

// The stream as the decoder takes it, a few bytes at a time: all of it held
// already, or read into a bounded buffer as it is used.
class TRleInput {
 public:
  explicit TRleInput(std::span<const std::uint8_t> data) : window_(data) {}
  explicit TRleInput(const TRleRead& read) : read_(&read), buffer_(kRleBuffer) {}

  // Up to n bytes (n ≤ kLongestTake); fewer only where the data ends.
  std::span<const std::uint8_t> TakeUpTo(std::size_t n) {
    if (window_.size() - pos_ < n && read_ != nullptr && !ended_) Refill();
    const std::size_t k = std::min(n, window_.size() - pos_);
    const auto out = window_.subspan(pos_, k);
    pos_ += k;
    return out;
  }

  // A literal run of 255 indexes is the most a command takes at once.
  static constexpr std::size_t kLongestTake = 255;

 private:
  // The bytes not yet taken move to the front; the rest fills from `read`.
  void Refill() {
    const std::size_t left = window_.size() - pos_;
    if (left > 0) std::memmove(buffer_.data(), window_.data() + pos_, left);
    std::size_t filled = left;
    while (filled < buffer_.size()) {
      const std::size_t n = (*read_)(buffer_.data() + filled, buffer_.size() - filled);
      if (n == 0) {
        ended_ = true;
        break;
      }
      filled += n;
    }
    window_ = std::span<const std::uint8_t>(buffer_.data(), filled);
    pos_ = 0;
  }

  const TRleRead* read_ = nullptr;
  std::vector<std::uint8_t> buffer_;
  std::span<const std::uint8_t> window_;
  std::size_t pos_ = 0;
  bool ended_ = false;
};
static_assert(kRleBuffer > TRleInput::kLongestTake);

enum class TRleState {
  kCommand,     // expecting a count byte and its companion
  kEncodedRun,  // count_ pixels of the index pair in value_
  kLiteralRun,  // count_ indexes follow, padded to a 16-bit boundary
  kEndOfLine,   // to the start of the next row up
  kDelta,       // two bytes follow: columns right, rows up
  kStop,        // end of bitmap, end of data, or past the top row
};

class TRleDecoder {
 public:
  TRleDecoder(TRleInput& in, bool four_bit, std::span<const std::uint32_t> palette,
              TImageData& image)
      : in_(in), four_bit_(four_bit), image_(image) {
    // Written pixels are opaque; an index past the palette is black.
    colours_.fill({0, 0, 0, 255});
    const std::size_t n = std::min(palette.size(), colours_.size());
    for (std::size_t i = 0; i < n; ++i) {
      // A palette entry holds B, G, R, reserved from its low byte up.
      colours_[i] = {static_cast<std::uint8_t>(palette[i]),
                     static_cast<std::uint8_t>(palette[i] >> 8),
                     static_cast<std::uint8_t>(palette[i] >> 16), 255};
    }
  }

  // Whether the stream said all it had to: it ended the bitmap, moved past
  // the top row or wrote the last pixel, rather than running out before.
  bool Run() {
    TRleState state = TRleState::kCommand;
    while (state != TRleState::kStop) {
      switch (state) {
        case TRleState::kCommand:
          state = ReadCommand();
          break;
        case TRleState::kEncodedRun:
          state = EncodedRun();
          break;
        case TRleState::kLiteralRun:
          state = LiteralRun();
          break;
        case TRleState::kEndOfLine:
          state = EndOfLine();
          break;
        case TRleState::kDelta:
          state = Delta();
          break;
        case TRleState::kStop:
          break;
      }
    }
    return complete_ || (y_ == image_.height - 1 && x_ >= image_.width);
  }

 private:
  TRleState ReadCommand() {
    const auto command = in_.TakeUpTo(2);
    if (command.size() < 2) return TRleState::kStop;
    count_ = command[0];
    value_ = command[1];
    if (count_ > 0) return TRleState::kEncodedRun;
    switch (value_) {
      case 0:
        return TRleState::kEndOfLine;
      case 1:
        complete_ = true;
        return TRleState::kStop;
      case 2:
        return TRleState::kDelta;
      default:
        count_ = value_;
        return TRleState::kLiteralRun;
    }
  }

  TRleState EncodedRun() {
    if (four_bit_) {
      const std::uint8_t pair[2] = {static_cast<std::uint8_t>(value_ >> 4),
                                    static_cast<std::uint8_t>(value_ & 0x0F)};
      for (unsigned i = 0; i < count_ && x_ < image_.width; ++i) Put(pair[i & 1]);
    } else {
      for (unsigned i = 0; i < count_ && x_ < image_.width; ++i) Put(value_);
    }
    return TRleState::kCommand;
  }

  TRleState LiteralRun() {
    const std::size_t bytes = four_bit_ ? (count_ + 1) / 2 : count_;
    const auto literal = in_.TakeUpTo(bytes);
    if (four_bit_) {
      for (unsigned i = 0; i < count_ && i / 2 < literal.size(); ++i) {
        const std::uint8_t b = literal[i / 2];
        Put(i % 2 == 0 ? b >> 4 : b & 0x0F);
      }
    } else {
      for (const std::uint8_t index : literal) Put(index);
    }
    // A run cut short by the end of the data keeps what it wrote.
    if (literal.size() < bytes) return TRleState::kStop;
    if (bytes % 2 != 0) in_.TakeUpTo(1);
    return TRleState::kCommand;
  }

  TRleState EndOfLine() {
    x_ = 0;
    return NextRows(1);
  }

  TRleState Delta() {
    const auto delta = in_.TakeUpTo(2);
    if (delta.size() < 2) return TRleState::kStop;
    const std::uint8_t dx = delta[0];
    const std::uint8_t dy = delta[1];
    // Past the right edge nothing more is written on this row, so x stops there.
    x_ = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{x_} + dx, image_.width));
    return NextRows(dy);
  }

  // Rows only go up: once past the top row no later code can write a pixel.
  TRleState NextRows(std::int32_t rows) {
    y_ += rows;
    if (y_ < image_.height) return TRleState::kCommand;
    complete_ = true;
    return TRleState::kStop;
  }

  void Put(std::uint8_t index) {
    if (x_ >= image_.width || y_ >= image_.height) return;
    std::uint8_t* row = image_.Row(image_.height - 1 - y_);
    std::memcpy(row + static_cast<std::size_t>(x_) * 4, colours_[index].data(), 4);
    ++x_;
  }

  TRleInput& in_;
  bool four_bit_;
  TImageData& image_;
  std::array<std::array<std::uint8_t, 4>, 256> colours_{};
  std::uint32_t count_ = 0;
  std::uint8_t value_ = 0;
  std::int32_t x_ = 0;
  std::int32_t y_ = 0;  // counted from the bottom row
  bool complete_ = false;
};

}  // namespace

bool DecodeRle(std::span<const std::uint8_t> data, bool four_bit,
               std::span<const std::uint32_t> palette, TImageData& image) {
  if (image.Empty()) return true;
  TRleInput in(data);
  return TRleDecoder(in, four_bit, palette, image).Run();
}

bool DecodeRle(const TRleRead& read, bool four_bit, std::span<const std::uint32_t> palette,
               TImageData& image) {
  if (image.Empty()) return true;
  TRleInput in(read);
  return TRleDecoder(in, four_bit, palette, image).Run();
}

}  // namespace glyphstrip
