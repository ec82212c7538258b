#include "composer/io/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"

namespace glyphstrip {
namespace {

// The sources opened ahead on this thread, the latest first.
thread_local TOpenedSource* opened_sources = nullptr;

// Opens `file_name` as a source: the descriptor, or −1 with `error_code`.
int OpenSource(const std::string& file_name, std::uint64_t& size, int& error_code) {
  // O_NONBLOCK keeps a FIFO from blocking the open until a writer appears; it
  // is refused below as a non-regular file, and regular files ignore the flag.
  const int fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error_code = errno;
    return -1;
  }
  struct stat st {};
  error_code = 0;
  if (::fstat(fd, &st) != 0) {
    error_code = errno;
  } else if (S_ISDIR(st.st_mode)) {
    error_code = EISDIR;
  } else if (!S_ISREG(st.st_mode)) {
    // Devices, FIFOs and sockets have no fixed contents to read as a picture.
    error_code = EINVAL;
  }
  if (error_code != 0) {
    ::close(fd);
    return -1;
  }
  size = static_cast<std::uint64_t>(st.st_size);
  return fd;
}

}  // namespace

TSourceFile::TSourceFile(const std::string& file_name) {
  for (const TOpenedSource* s = opened_sources; s != nullptr; s = s->next_) {
    if (s->fd_ < 0 || s->name_ != file_name) continue;
    fd_ = ::fcntl(s->fd_, F_DUPFD_CLOEXEC, 0);
    if (fd_ >= 0) {
      size_ = s->size_;
      return;
    }
    break;
  }
  int error_code = 0;
  fd_ = OpenSource(file_name, size_, error_code);
  if (fd_ < 0) throw EFOpenError(FOpenErrorMessage(ExpandFileName(file_name), error_code));
}

TSourceFile::~TSourceFile() {
  ::close(fd_);
}

TOpenedSource::TOpenedSource(const std::string& file_name) : name_(file_name) {
  int error_code = 0;
  fd_ = OpenSource(file_name, size_, error_code);
  while (fd_ >= 0 && head_size_ < head_.size()) {
    const ssize_t n = ::pread(fd_, head_.data() + head_size_, head_.size() - head_size_,
                              static_cast<off_t>(head_size_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    head_size_ += static_cast<std::size_t>(n);
  }
  next_ = opened_sources;
  opened_sources = this;
}

TOpenedSource::~TOpenedSource() {
  for (TOpenedSource** link = &opened_sources; *link != nullptr; link = &(*link)->next_) {
    if (*link == this) {
      *link = next_;
      break;
    }
  }
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace glyphstrip
