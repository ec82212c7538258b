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
  explicit TByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t Position() const { return pos_; }
  std::size_t Size() const { return bytes_.size(); }
  std::size_t Remaining() const { return bytes_.size() - pos_; }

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
    const auto out = bytes_.subspan(pos_, n);
    pos_ += n;
    return out;
  }
  // Up to n bytes: fewer when the data ends first; never fails.
  std::span<const std::uint8_t> TakeUpTo(std::size_t n) {
    return Take(n < Remaining() ? n : Remaining());
  }
  void Skip(std::size_t n) { Take(n); }
  void Seek(std::size_t pos) {
    if (pos > bytes_.size()) Fail();
    pos_ = pos;
  }

 private:
  [[noreturn]] static void Fail() { throw EReadError(std::string(SReadError)); }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

}  // namespace glyphstrip
