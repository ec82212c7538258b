/*
 * Builds the vectored read and the head read on the virtual ReadAt, which the in-memory source
 * answers with a bounded copy.
 */
#include "composer/io/source_bytes.h"

#include <algorithm>
#include <cstring>

namespace glyphstrip {

bool TSourceBytes::ReadVectorAt(std::uint64_t offset, std::span<iovec> buffers) const {
  for (iovec& buffer : buffers) {
    auto* into = static_cast<std::uint8_t*>(buffer.iov_base);
    const std::size_t got = ReadAt(offset, into, buffer.iov_len);
    // With 6 bytes left for buffers of 4 and 8, the second gets 2 bytes and 6 zeros.
    if (got < buffer.iov_len) {
      std::memset(into + got, 0, buffer.iov_len - got);
      for (iovec& rest : buffers.subspan(static_cast<std::size_t>(&buffer - buffers.data()) + 1)) {
        std::memset(rest.iov_base, 0, rest.iov_len);
      }
      return false;
    }
    offset += got;
  }
  return true;
}

void TSourceBytes::ReadHead() {
  head_size_ = ReadAt(0, head_, sizeof head_);
}

TMemoryBytes::TMemoryBytes(std::span<const std::uint8_t> bytes) : bytes_(bytes) {
  // Not in the base constructor, where ReadAt is still pure virtual and bytes_ unset.
  ReadHead();
}

std::size_t TMemoryBytes::ReadAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) const {
  if (offset >= bytes_.size()) return 0;
  // Cannot wrap, as offset is below the size: offset 7 of 10 leaves 3.
  const std::size_t n = std::min<std::uint64_t>(size, bytes_.size() - offset);
  if (n != 0) std::memcpy(into, bytes_.data() + offset, n);
  return n;
}

}  // namespace glyphstrip
