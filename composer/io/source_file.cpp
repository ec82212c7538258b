#include "composer/io/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <limits>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/io/io_vector.h"

namespace glyphstrip {
namespace {

[[noreturn]] void ReadFailed() {
  throw EReadError(std::string(SReadError));
}

// An offset the system takes: beyond it, nothing is left to read.
bool Reachable(std::uint64_t offset) {
  return offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
}

}  // namespace

TSourceFile::TSourceFile(const std::string& file_name) {
  // O_NONBLOCK keeps a FIFO from blocking the open until a writer appears; it
  // is refused below as a non-regular file, and regular files ignore the flag.
  fd_ = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  int error_code = fd_ < 0 ? errno : 0;
  struct stat st {};
  if (error_code == 0) {
    if (::fstat(fd_, &st) != 0) {
      error_code = errno;
    } else if (S_ISDIR(st.st_mode)) {
      error_code = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
      // Devices, FIFOs and sockets have no fixed contents to read as a picture.
      error_code = EINVAL;
    }
  }
  if (error_code != 0) {
    if (fd_ >= 0) ::close(fd_);
    throw EFOpenError(FOpenErrorMessage(ExpandFileName(file_name), error_code));
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
  first_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size_, kFirstRead)));
  first_.resize(ReadFile(0, first_.data(), first_.size()));
  ReadHead();
}

TSourceFile::~TSourceFile() {
  ::close(fd_);
}

std::size_t TSourceFile::ReadAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) const {
  std::size_t copied = 0;
  if (offset < first_.size()) {
    copied = std::min<std::size_t>(size, first_.size() - static_cast<std::size_t>(offset));
    std::memcpy(into, first_.data() + offset, copied);
    // Fewer first bytes than asked for at opening: the file ended there.
    if (copied == size || first_.size() < kFirstRead) return copied;
  }
  return copied + ReadFile(offset + copied, into + copied, size - copied);
}

std::size_t TSourceFile::ReadFile(std::uint64_t offset, std::uint8_t* into,
                                  std::size_t size) const {
  std::size_t filled = 0;
  while (filled < size && Reachable(offset + filled)) {
    const ssize_t n = ::pread(fd_, into + filled, std::min<std::size_t>(size - filled, SSIZE_MAX),
                              static_cast<off_t>(offset + filled));
    if (n < 0) {
      if (errno == EINTR) continue;
      ReadFailed();
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  return filled;
}

bool TSourceFile::ReadVectorAt(std::uint64_t offset, std::span<iovec> buffers) const {
  std::uint64_t total = 0;
  for (const iovec& buffer : buffers) total += buffer.iov_len;
  if (offset + total <= first_.size()) return TSourceBytes::ReadVectorAt(offset, buffers);
  // The system takes at most IOV_MAX buffers a call.
  for (AdvanceIoVector(buffers, 0); !buffers.empty(); AdvanceIoVector(buffers, 0)) {
    const auto count = static_cast<int>(std::min<std::size_t>(buffers.size(), IOV_MAX));
    const ssize_t n =
        Reachable(offset) ? ::preadv(fd_, buffers.data(), count, static_cast<off_t>(offset)) : 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      ReadFailed();
    }
    if (n == 0) {
      // The file ended first: it shrank since it was opened.
      for (const iovec& rest : buffers) std::memset(rest.iov_base, 0, rest.iov_len);
      return false;
    }
    offset += static_cast<std::uint64_t>(n);
    AdvanceIoVector(buffers, static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace glyphstrip
