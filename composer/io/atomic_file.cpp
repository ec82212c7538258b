#include "composer/io/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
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

// The path a plain create of `path` would write: symbolic links in its last
// component followed to the end, whether or not the file they name exists.
// Links in the directories above are left to the system. 0 or an errno.
int FollowLinks(std::string& path) {
  // The system's own limit on links followed in one lookup.
  constexpr int kMaxLinks = 40;
  for (int followed = 0;; ++followed) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    if (followed == kMaxLinks) return ELOOP;
    std::string link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) == link.size()) return ENAMETOOLONG;
    link.resize(static_cast<std::size_t>(n));
    path = link.front() == '/' ? link : DirectoryOf(path) + "/" + link;
  }
}

// ".NAME.XXXXXXXX.tmp" beside the target, NAME cut so that the whole stays
// within what the directory allows a name to be: any name the target can
// have leaves room for the temporary one.
std::string TemporaryStem(const std::string& target) {
  constexpr std::size_t kAdded = 1 + 1 + 8 + 4;
  const std::string dir = DirectoryOf(target);
  const std::string base = BaseOf(target);
  const long limit = ::pathconf(dir.c_str(), _PC_NAME_MAX);
  const std::size_t name_max = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
  std::size_t kept = std::min(base.size(), name_max > kAdded ? name_max - kAdded : 0);
  // Never inside a UTF-8 sequence, for file systems that insist on whole ones.
  while (kept > 0 && kept < base.size() &&
         (static_cast<unsigned char>(base[kept]) & 0xC0) == 0x80) {
    --kept;
  }
  return dir + "/." + base.substr(0, kept) + ".";
}

// What a plain create leaves on an existing file: its permission bits, and
// its owner and group where this process may give them. Not being allowed
// to is no error; the file is then this process's, as a new one would be.
void TakeIdentity(int fd, const struct stat& existing) {
  if (::fchown(fd, existing.st_uid, existing.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {
    // Neither owner nor group may be given: the file stays this process's.
  }
  (void)::fchmod(fd, existing.st_mode & 0777);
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
  const bool exists = ::stat(file_name.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) CreateFailed(full_path_, errno);
  if (exists) {
    if (S_ISDIR(st.st_mode)) CreateFailed(full_path_, EISDIR);
    // Renaming over a read-only file would succeed; creating it would not.
    if (::access(file_name.c_str(), W_OK) != 0) CreateFailed(full_path_, errno);
    if (!S_ISREG(st.st_mode)) {
      OpenInPlace();
      return;
    }
  }
  // The file a link names is replaced, or created when missing (a dangling
  // link), and the link stays.
  if (const int error = FollowLinks(target_); error != 0) CreateFailed(full_path_, error);
  if (target_.back() == '/') CreateFailed(full_path_, EISDIR);
  CreateTemporary(exists ? &st : nullptr);
}

void TAtomicFile::OpenInPlace() {
  // Without O_NONBLOCK a FIFO nobody reads would hold the open forever; with
  // it, that open fails at once (ENXIO). The writes then wait as usual.
  fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) CreateFailed(full_path_, errno);
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(std::exchange(fd_, -1));
    CreateFailed(full_path_, error);
  }
}

void TAtomicFile::CreateTemporary(const struct stat* existing) {
  // A new file is created with 0666 and O_EXCL, so that the system applies
  // the umask (and a default ACL) exactly as a plain create would; over an
  // existing one it starts private and then takes that file's identity.
  const mode_t mode = existing != nullptr ? 0600 : 0666;
  const std::string stem = TemporaryStem(target_);
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    temp_ = stem + suffix + ".tmp";
    {
      // The file and its guard come into being together: no signal ends
      // the program between the two, and none removes a file of that name
      // that another process holds.
      const TEndingSignalsHeld held;
      fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd_ >= 0) temp_guard_.Arm(temp_.c_str());
    }
    if (fd_ >= 0) {
      if (existing != nullptr) TakeIdentity(fd_, *existing);
      return;
    }
    const int error = errno;
    temp_.clear();
    if (error != EEXIST) CreateFailed(full_path_, error);
  }
  CreateFailed(full_path_, EEXIST);
}

TAtomicFile::~TAtomicFile() {
  if (fd_ >= 0) ::close(fd_);
  // The file and its guard go together, as they came.
  const TEndingSignalsHeld held;
  if (!committed_ && !temp_.empty()) ::unlink(temp_.c_str());
  temp_guard_.Disarm();
}

void TAtomicFile::Write(std::span<const std::uint8_t> bytes) {
  WriteAll(fd_, bytes, -1);
}

void TAtomicFile::Reserve(std::uint64_t bytes) {
  if (!Seekable() || bytes == 0 ||
      bytes > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return;
  }
  // fallocate(2), never posix_fallocate: where the file system cannot
  // reserve, the C library's fallback writes zeros over the whole file.
  (void)::fallocate(fd_, 0, 0, static_cast<off_t>(bytes));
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
  // one is complete, which is what a failing write must not break; forcing
  // the data to the disk as well costs more than the whole composition, and
  // ext4 writes a file renamed over another out before the rename is
  // committed.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) WriteFailed();
  // Once renamed, the name is the target's: no signal may remove it then.
  int error = 0;
  {
    const TEndingSignalsHeld held;
    if (!temp_.empty() && ::rename(temp_.c_str(), target_.c_str()) != 0) {
      error = errno;
    } else {
      committed_ = true;
      temp_guard_.Disarm();
    }
  }
  if (error != 0) CreateFailed(full_path_, error);
}

}  // namespace glyphstrip
