// A bounded little-endian reader over a file held in memory. Every read that
// would run past the end raises EReadError, so no parser indexes the bytes
// itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"

namespace glyphstrip {

class TByteReader {
 public:
  explicit TByteReader(std::span<const std::uint8_t> bytes)
      : bytes_(bytes), tail_at_(bytes.size()), size_(bytes.size()) {}
  // A stretch of `size` bytes of which only `head` (from its start) and
  // `tail` (from `tail_at` on) are held: what lies between them is left out,
  // since no reader consults it. Skip passes over it; taking any of it fails
  // as reading past the end does.
  TByteReader(std::span<const std::uint8_t> head, std::size_t tail_at,
              std::span<const std::uint8_t> tail, std::size_t size)
      : bytes_(head), tail_(tail), tail_at_(tail_at), size_(size) {}

  std::size_t Position() const { return pos_; }
  std::size_t Size() const { return size_; }
  std::size_t Remaining() const { return size_ - pos_; }

  std::uint8_t U8() { return Take(1)[0]; }
  std::uint16_t U16() {
    const auto b = Take(2);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
  }
  std::uint32_t U32() {
    const auto b = Take(4);
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  }
  std::int32_t I32() { return static_cast<std::int32_t>(U32()); }

  // Exactly n bytes, or EReadError.
  std::span<const std::uint8_t> Take(std::size_t n) {
    if (n > Remaining()) Fail();
    std::span<const std::uint8_t> out;
    if (n <= bytes_.size() && pos_ <= bytes_.size() - n) {
      out = bytes_.subspan(pos_, n);
    } else if (pos_ >= tail_at_ && pos_ - tail_at_ <= tail_.size() &&
               n <= tail_.size() - (pos_ - tail_at_)) {
      out = tail_.subspan(pos_ - tail_at_, n);
    } else {
      Fail();
    }
    pos_ += n;
    return out;
  }
  // Up to n bytes: fewer when the data ends first; never fails.
  std::span<const std::uint8_t> TakeUpTo(std::size_t n) {
    return Take(n < Remaining() ? n : Remaining());
  }
  void Skip(std::size_t n) {
    if (n > Remaining()) Fail();
    pos_ += n;
  }
  void Seek(std::size_t pos) {
    if (pos > size_) Fail();
    pos_ = pos;
  }

 private:
  [[noreturn]] static void Fail() { throw EReadError(std::string(SReadError)); }

  std::span<const std::uint8_t> bytes_;  // from offset 0
  std::span<const std::uint8_t> tail_;   // from tail_at_
  std::size_t tail_at_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace glyphstrip
