// Reading a BMP file from disk: open, check it is a regular file, read it
// whole into one buffer and parse it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "bmp_reader.h"
#include "errors.h"
#include "string_table.h"

namespace glyphstrip {
namespace {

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

}  // namespace

std::shared_ptr<TImageData> ReadBmpFile(const std::string& file_name) {
  // O_NONBLOCK keeps a FIFO from blocking the open until a writer appears; it
  // is refused below as a non-regular file, and regular files ignore the flag.
  const TFileDescriptor fd(::open(file_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.Get() < 0) OpenFailed(file_name, errno);

  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) OpenFailed(file_name, errno);
  if (S_ISDIR(st.st_mode)) OpenFailed(file_name, EISDIR);
  // Devices, FIFOs and sockets have no fixed contents to read as a picture.
  if (!S_ISREG(st.st_mode)) OpenFailed(file_name, EINVAL);

  const auto size = static_cast<std::size_t>(st.st_size);
  auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(size);
  std::size_t filled = 0;
  // A file that shrinks while it is read is parsed as far as it went.
  while (filled < size) {
    const ssize_t n = ::read(fd.Get(), buffer.get() + filled, size - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      ReadFailed();
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  return ReadBmp(std::span<const std::uint8_t>(buffer.get(), filled));
}

}  // namespace glyphstrip
