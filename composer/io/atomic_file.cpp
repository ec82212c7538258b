#include "composer/io/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"

namespace glyphstrip {
namespace {

TWriteFunction& WriteOverride() {
  static TWriteFunction write_function;
  return write_function;
}

ssize_t WriteSome(int fd, const void* data, std::size_t size, off_t offset) {
  const TWriteFunction& f = WriteOverride();
  if (!f) return SystemWrite(fd, data, size, offset);
  static std::mutex one_at_a_time;
  const std::lock_guard lock(one_at_a_time);
  return f(fd, data, size, offset);
}

[[noreturn]] void CreateFailed(const std::string& full_path, int error_code) {
  throw EFCreateError(FCreateErrorMessage(full_path, error_code));
}

[[noreturn]] void WriteFailed() {
  throw EWriteError(std::string(SWriteError));
}

// Every byte, at the file position (offset −1) or from `offset` on.
void WriteAll(int fd, std::span<const std::uint8_t> bytes, off_t offset) {
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = WriteSome(fd, p, left, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) WriteFailed();
    p += n;
    left -= static_cast<std::size_t>(n);
    if (offset >= 0) offset += n;
  }
}

std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void SetWriteFunctionForTesting(TWriteFunction write_function) {
  WriteOverride() = std::move(write_function);
}

ssize_t SystemWrite(int fd, const void* data, std::size_t size, off_t offset) {
  return offset < 0 ? ::write(fd, data, size) : ::pwrite(fd, data, size, offset);
}

TAtomicFile::TAtomicFile(const std::string& file_name)
    : full_path_(ExpandFileName(file_name)), target_(file_name) {
  if (file_name.empty()) CreateFailed(full_path_, ENOENT);
  if (file_name.back() == '/') CreateFailed(full_path_, EISDIR);

  struct stat st {};
  if (::stat(file_name.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) CreateFailed(full_path_, EISDIR);
    // Renaming over a read-only file would succeed; creating it would not.
    if (::access(file_name.c_str(), W_OK) != 0) CreateFailed(full_path_, errno);
    if (!S_ISREG(st.st_mode)) {
      fd_ = ::open(file_name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
      if (fd_ < 0) CreateFailed(full_path_, errno);
      return;
    }
    // Replace the file a link points at, not the link, as writing through it
    // would.
    struct stat link {};
    if (::lstat(file_name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      if (char* real = ::realpath(file_name.c_str(), nullptr)) {
        target_ = real;
        std::free(real);
      }
    }
  } else if (errno != ENOENT) {
    CreateFailed(full_path_, errno);
  }

  // O_EXCL with mode 0666 lets the system apply the umask (and a default
  // ACL) exactly as a plain create of the target would.
  const std::string stem = DirectoryOf(target_) + "/." + BaseOf(target_) + ".";
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    std::string candidate = stem + suffix + ".tmp";
    fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      temp_ = std::move(candidate);
      return;
    }
    if (errno != EEXIST) CreateFailed(full_path_, errno);
  }
  CreateFailed(full_path_, EEXIST);
}

TAtomicFile::~TAtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
}

void TAtomicFile::Write(std::span<const std::uint8_t> bytes) {
  WriteAll(fd_, bytes, -1);
}

void TAtomicFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) - bytes.size()) {
    WriteFailed();
  }
  WriteAll(fd_, bytes, static_cast<off_t>(offset));
}

void TAtomicFile::Write(std::span<const std::span<const std::uint8_t>> pieces) {
  // A test's write function sees every piece as a write of its own.
  if (WriteOverride()) {
    for (const auto piece : pieces) Write(piece);
    return;
  }
  constexpr std::size_t kMaxPieces = IOV_MAX;
  iovec vectors[kMaxPieces];
  std::size_t next = 0;
  while (next < pieces.size()) {
    const std::size_t n = std::min(kMaxPieces, pieces.size() - next);
    for (std::size_t i = 0; i < n; ++i) {
      vectors[i].iov_base = const_cast<std::uint8_t*>(pieces[next + i].data());
      vectors[i].iov_len = pieces[next + i].size();
    }
    iovec* v = vectors;
    std::size_t left = n;
    std::size_t done = 0;
    for (;;) {
      // A short write goes on from the first byte not taken; empty pieces
      // are passed over, so a call that takes nothing is a failure.
      while (left > 0 && done >= v->iov_len) {
        done -= v->iov_len;
        ++v;
        --left;
      }
      if (left == 0) break;
      v->iov_base = static_cast<std::uint8_t*>(v->iov_base) + done;
      v->iov_len -= done;
      const ssize_t written = ::writev(fd_, v, static_cast<int>(left));
      if (written < 0 && errno == EINTR) {
        done = 0;
        continue;
      }
      if (written <= 0) WriteFailed();
      done = static_cast<std::size_t>(written);
    }
    next += n;
  }
}

void TAtomicFile::Commit() {
  // No fsync: the rename already keeps the previous file whole until the new
  // one is complete, which is what a failing write must not break. Forcing
  // the data to the disk as well cost more than the whole composition
  // (330 ms for a 256 MiB strip, 5 ms for 64 KiB, here on ext4), and ext4
  // writes a file renamed over another out before the rename is committed.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) WriteFailed();
  if (!temp_.empty() && ::rename(temp_.c_str(), target_.c_str()) != 0) {
    CreateFailed(full_path_, errno);
  }
  committed_ = true;
}

}  // namespace glyphstrip
