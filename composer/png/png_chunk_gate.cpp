#include "composer/png/png_chunk_gate.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "composer/base/byte_order.h"

namespace glyphstrip {
namespace {

// Reads from the file in pieces this large; the decoder asks for 8 KiB.
constexpr std::size_t kBufferBytes = std::size_t{64} << 10;
// The largest chunk length a PNG may declare.
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFFu;

bool IsLetter(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsCritical(const std::uint8_t* type) {
  return (type[0] & 0x20) == 0;
}

bool IsType(const std::uint8_t* type, const char (&name)[5]) {
  return std::memcmp(type, name, 4) == 0;
}

// The chunks the decoder sees.
bool PassesOn(const std::uint8_t* type) {
  return IsCritical(type) || IsType(type, "tRNS");
}

bool IsKnownCritical(const std::uint8_t* type) {
  return IsType(type, "IHDR") || IsType(type, "PLTE") || IsType(type, "IDAT") ||
         IsType(type, "IEND");
}

// The critical chunks whose length alone can be wrong, which the decoder
// would otherwise ignore for some colour types: a palette of 1 to 256
// entries, an empty IEND.
bool HoldsItsLength(const std::uint8_t* type, std::uint32_t length) {
  if (IsType(type, "PLTE")) return length % 3 == 0 && length >= 3 && length <= 768;
  if (IsType(type, "IEND")) return length == 0;
  return true;
}

}  // namespace

TPngChunkGate::TPngChunkGate(TReadFunction read) : read_(std::move(read)), buffer_(kBufferBytes) {}

bool TPngChunkGate::Fail(TFault fault) noexcept {
  if (fault_ == TFault::kNone) fault_ = fault;
  return false;
}

bool TPngChunkGate::Refill() noexcept {
  const std::ptrdiff_t n = read_(buffer_.data(), buffer_.size());
  if (n < 0) return Fail(TFault::kReadFailed);
  if (n == 0) return Fail(TFault::kEnded);
  buffer_pos_ = 0;
  buffer_end_ = static_cast<std::size_t>(n);
  return true;
}

bool TPngChunkGate::Fill(std::uint8_t* into, std::size_t size) noexcept {
  while (size > 0) {
    if (buffer_pos_ == buffer_end_ && !Refill()) return false;
    const std::size_t n = std::min(size, buffer_end_ - buffer_pos_);
    std::memcpy(into, buffer_.data() + buffer_pos_, n);
    into += n;
    buffer_pos_ += n;
    size -= n;
  }
  return true;
}

bool TPngChunkGate::Drop(std::uint32_t length, const std::uint8_t* type) noexcept {
  uLong crc = crc32(0, type, 4);
  while (length > 0) {
    if (buffer_pos_ == buffer_end_ && !Refill()) return false;
    const auto n =
        static_cast<std::uint32_t>(std::min<std::size_t>(length, buffer_end_ - buffer_pos_));
    crc = crc32(crc, buffer_.data() + buffer_pos_, n);
    buffer_pos_ += n;
    length -= n;
  }
  std::array<std::uint8_t, 4> stored{};
  if (!Fill(stored.data(), stored.size())) return false;
  if (GetBig32(stored.data()) != static_cast<std::uint32_t>(crc)) return Fail(TFault::kBadCrc);
  return true;
}

bool TPngChunkGate::Admits(const std::uint8_t* type, std::uint32_t length) noexcept {
  if (length > kMaxChunkLength || !std::all_of(type, type + 4, IsLetter)) return false;
  if (first_chunk_ != IsType(type, "IHDR")) return false;
  first_chunk_ = false;
  // The image data is one run of IDAT chunks with nothing between them, not
  // even a chunk dropped here: libpng would only warn of a later run, and
  // never sees a dropped chunk.
  if (IsType(type, "IDAT")) {
    if (idat_ended_) return false;
    idat_seen_ = true;
  } else if (idat_seen_) {
    idat_ended_ = true;
  }
  if (!PassesOn(type)) return true;
  // libpng skips an unknown critical chunk after the image data.
  if (IsCritical(type) && !IsKnownCritical(type)) return false;
  return HoldsItsLength(type, length);
}

bool TPngChunkGate::Read(std::uint8_t* into, std::size_t size) noexcept {
  if (fault_ != TFault::kNone) return false;
  while (size > 0) {
    if (header_pos_ < header_len_) {
      const std::size_t n = std::min(size, header_len_ - header_pos_);
      std::memcpy(into, header_.data() + header_pos_, n);
      header_pos_ += n;
      into += n;
      size -= n;
      continue;
    }
    std::uint64_t& passing = signature_left_ > 0 ? signature_left_ : chunk_left_;
    if (passing > 0) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size, passing));
      if (!Fill(into, n)) return false;
      if (signature_left_ == 0) {
        const auto data = static_cast<std::size_t>(std::min<std::uint64_t>(n, chunk_data_left_));
        chunk_crc_ = static_cast<std::uint32_t>(crc32(chunk_crc_, into, static_cast<uInt>(data)));
        chunk_data_left_ -= data;
      }
      decoder_bytes_ += n;
      passing -= n;
      into += n;
      size -= n;
      continue;
    }
    // Nothing follows IEND for the decoder.
    if (ended_) return Fail(TFault::kEnded);
    if (!Fill(header_.data(), header_.size())) return false;
    const std::uint32_t length = GetBig32(header_.data());
    const std::uint8_t* type = header_.data() + 4;
    if (!Admits(type, length)) return Fail(TFault::kBadChunk);
    if (PassesOn(type)) {
      ended_ = IsType(type, "IEND");
      header_pos_ = 0;
      header_len_ = header_.size();
      chunk_left_ = std::uint64_t{length} + 4;
      chunk_data_left_ = length;
      chunk_crc_ = static_cast<std::uint32_t>(crc32(0, type, 4));
      continue;
    }
    if (!Drop(length, type)) return false;
  }
  return true;
}

bool TPngChunkGate::Finish() noexcept {
  if (fault_ != TFault::kNone) return false;
  // The chunk the decoder was reading: the rest of its data, then its CRC.
  if (chunk_left_ > 0) {
    while (chunk_data_left_ > 0) {
      if (buffer_pos_ == buffer_end_ && !Refill()) return false;
      const auto n = static_cast<std::size_t>(
          std::min<std::uint64_t>(chunk_data_left_, buffer_end_ - buffer_pos_));
      chunk_crc_ = static_cast<std::uint32_t>(
          crc32(chunk_crc_, buffer_.data() + buffer_pos_, static_cast<uInt>(n)));
      buffer_pos_ += n;
      chunk_data_left_ -= n;
      chunk_left_ -= n;
    }
    std::array<std::uint8_t, 4> stored{};
    const auto crc_left = static_cast<std::size_t>(chunk_left_);
    if (!Fill(stored.data(), crc_left)) return false;
    chunk_left_ = 0;
    // Where the decoder took part of the CRC already, it is its to check.
    if (crc_left == stored.size() && GetBig32(stored.data()) != chunk_crc_) {
      return Fail(TFault::kBadCrc);
    }
  }
  // Every chunk after it, to IEND, by the same rules, each dropped here.
  while (!ended_) {
    if (!Fill(header_.data(), header_.size())) return false;
    const std::uint32_t length = GetBig32(header_.data());
    const std::uint8_t* type = header_.data() + 4;
    if (!Admits(type, length)) return Fail(TFault::kBadChunk);
    ended_ = IsType(type, "IEND");
    if (!Drop(length, type)) return false;
  }
  return true;
}

}  // namespace glyphstrip
