// What is left of a list of buffers once a system call has moved part of it:
// readv, writev and their positioned forms may transfer less than asked.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace glyphstrip {

// Drops the first `done` bytes of `buffers`: whole buffers from the front,
// then the start of the first one left. Empty buffers at the front go too,
// so a call that moves nothing is told by an empty list or by `done` == 0.
inline void AdvanceIoVector(std::span<iovec>& buffers, std::size_t done) {
  while (!buffers.empty() && done >= buffers.front().iov_len) {
    done -= buffers.front().iov_len;
    buffers = buffers.subspan(1);
  }
  if (buffers.empty()) return;
  iovec& first = buffers.front();
  first.iov_base = static_cast<std::uint8_t*>(first.iov_base) + done;
  first.iov_len -= done;
}

}  // namespace glyphstrip
