#include "composer/io/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"

namespace glyphstrip {
namespace {

[[noreturn]] void OpenFailed(const std::string& file_name, int error_code) {
  throw EFOpenError(FOpenErrorMessage(ExpandFileName(file_name), error_code));
}

}  // namespace

TSourceFile::TSourceFile(const std::string& file_name) {
  // O_NONBLOCK keeps a FIFO from blocking the open until a writer appears; it
  // is refused below as a non-regular file, and regular files ignore the flag.
  fd_ = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) OpenFailed(file_name, errno);
  struct stat st {};
  int error_code = 0;
  if (::fstat(fd_, &st) != 0) {
    error_code = errno;
  } else if (S_ISDIR(st.st_mode)) {
    error_code = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    // Devices, FIFOs and sockets have no fixed contents to read as a picture.
    error_code = EINVAL;
  }
  if (error_code != 0) {
    ::close(fd_);
    OpenFailed(file_name, error_code);
  }
  size_ = static_cast<std::uint64_t>(st.st_size);
}

TSourceFile::~TSourceFile() {
  ::close(fd_);
}

}  // namespace glyphstrip
