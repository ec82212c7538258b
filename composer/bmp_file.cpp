// Reading a BMP file from disk: open, check it is a regular file, read its
// headers, then its rows straight into the image.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bmp_layout.h"
#include "bmp_reader.h"
#include "errors.h"
#include "string_table.h"

namespace glyphstrip {
namespace {

// Enough for the headers and colour table of nearly every file in one read.
constexpr std::size_t kFirstRead = std::size_t{64} << 10;
// Rows handed to one preadv; the system's limit on buffers a call is 1024.
constexpr std::size_t kRowsPerRead = 1024;

class TFileDescriptor {
 public:
  explicit TFileDescriptor(int fd) : fd_(fd) {}
  ~TFileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

[[noreturn]] void OpenFailed(const std::string& file_name, int error_code) {
  throw EFOpenError(FOpenErrorMessage(ExpandFileName(file_name), error_code));
}

[[noreturn]] void ReadFailed() {
  throw EReadError(std::string(SReadError));
}

// Reads up to `size` bytes at `offset`; fewer only when the file ends first.
std::size_t ReadAt(int fd, std::size_t offset, std::uint8_t* into, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t n =
        ::pread(fd, into + filled, size - filled, static_cast<off_t>(offset + filled));
    if (n < 0) {
      if (errno == EINTR) continue;
      ReadFailed();
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  return filled;
}

// Fills the buffers of `iov` from `offset` on; false when the file ends first.
bool ReadVectorAt(int fd, std::size_t offset, iovec* iov, int count) {
  while (count > 0) {
    const ssize_t n = ::preadv(fd, iov, count, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      ReadFailed();
    }
    if (n == 0) return false;
    offset += static_cast<std::size_t>(n);
    auto got = static_cast<std::size_t>(n);
    while (count > 0 && got >= iov->iov_len) {
      got -= iov->iov_len;
      ++iov;
      --count;
    }
    if (count > 0) {
      iov->iov_base = static_cast<std::uint8_t*>(iov->iov_base) + got;
      iov->iov_len -= got;
    }
  }
  return true;
}

// Uncompressed rows go from the file straight into their image rows, a
// batch of rows a system call; rows the file does not reach stay zero.
void ReadRows(int fd, const TBmpLayout& layout, std::size_t bytes, TImageData& image) {
  const std::size_t stride = image.stride;
  std::vector<iovec> iov;
  iov.reserve(kRowsPerRead);
  std::size_t offset = layout.data_offset;
  for (std::int32_t row = 0; row < image.height && bytes > 0;) {
    iov.clear();
    const std::size_t batch_offset = offset;
    for (; row < image.height && bytes > 0 && iov.size() < kRowsPerRead; ++row) {
      const std::size_t n = std::min(stride, bytes);
      iov.push_back({image.Row(BmpImageRow(layout, image, row)), n});
      bytes -= n;
      offset += n;
    }
    if (!ReadVectorAt(fd, batch_offset, iov.data(), static_cast<int>(iov.size()))) return;
  }
}

}  // namespace

std::shared_ptr<TImageData> ReadBmpFile(const std::string& file_name) {
  return ReadBmpFile(file_name, [] {});
}

std::shared_ptr<TImageData> ReadBmpFile(const std::string& file_name,
                                        const std::function<void()>& on_created) {
  // O_NONBLOCK keeps a FIFO from blocking the open until a writer appears; it
  // is refused below as a non-regular file, and regular files ignore the flag.
  const TFileDescriptor fd(::open(file_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.Get() < 0) OpenFailed(file_name, errno);

  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) OpenFailed(file_name, errno);
  if (S_ISDIR(st.st_mode)) OpenFailed(file_name, EISDIR);
  // Devices, FIFOs and sockets have no fixed contents to read as a picture.
  if (!S_ISREG(st.st_mode)) OpenFailed(file_name, EINVAL);

  // Only the headers and the colour table are read into memory; a file that
  // shrinks while it is read is parsed as far as it went.
  auto file_size = static_cast<std::size_t>(st.st_size);
  std::vector<std::uint8_t> head(std::min(file_size, kFirstRead));
  const std::size_t asked = head.size();
  head.resize(ReadAt(fd.Get(), 0, head.data(), asked));
  if (head.size() < asked) file_size = head.size();
  const std::size_t head_bytes = std::min(file_size, BmpHeadBytes(head));
  if (head_bytes > head.size()) {
    const std::size_t had = head.size();
    head.resize(head_bytes);
    head.resize(had + ReadAt(fd.Get(), had, head.data() + had, head_bytes - had));
    if (head.size() < head_bytes) file_size = head.size();
  }
  if (file_size == 0) return TImageData::CreateDevice(0, 0);

  TBmpLayout layout = ReadBmpLayout(head, file_size);
  auto image = CreateBmpImage(layout);
  on_created();
  const std::size_t bytes = BmpPixelBytes(layout, *image, file_size);
  if (layout.data_offset + bytes <= head.size()) {
    // A small file is already whole in the head.
    FillBmpPixels(layout, std::span(head).subspan(layout.data_offset, bytes), *image);
  } else if (layout.header.IsRle()) {
    std::vector<std::uint8_t> data(bytes);
    data.resize(ReadAt(fd.Get(), layout.data_offset, data.data(), bytes));
    FillBmpPixels(layout, data, *image);
  } else {
    ReadRows(fd.Get(), layout, bytes, *image);
  }
  FinishBmpImage(std::move(layout), *image);
  return image;
}

}  // namespace glyphstrip
