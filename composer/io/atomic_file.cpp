#include "composer/io/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/io/io_vector.h"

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

// "." + NAME + "." beside the target, NAME cut so that the stem, eight
// random characters and the extension stay within what the folder allows a
// name to be: any name the target can have leaves room for the hidden one.
std::string HiddenStem(int folder_fd, const std::string& base) {
  constexpr std::size_t kAdded = 1 + 1 + 8 + 4;
  const long limit = ::fpathconf(folder_fd, _PC_NAME_MAX);
  const std::size_t name_max = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
  std::size_t kept = std::min(base.size(), name_max > kAdded ? name_max - kAdded : 0);
  // Never inside a UTF-8 sequence, for file systems that insist on whole ones.
  while (kept > 0 && kept < base.size() &&
         (static_cast<unsigned char>(base[kept]) & 0xC0) == 0x80) {
    --kept;
  }
  return "." + base.substr(0, kept) + ".";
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
  try {
    Open(file_name);
  } catch (...) {
    // No destructor runs for an object never made.
    Release();
    throw;
  }
}

void TAtomicFile::Open(const std::string& file_name) {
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
  OpenFolder();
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

void TAtomicFile::OpenFolder() {
  // Every name is then taken in this folder, wherever it is moved meanwhile:
  // the temporary file is renamed, or removed, where it was made.
  folder_fd_ = ::open(DirectoryOf(target_).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd_ < 0) CreateFailed(full_path_, errno);
  base_ = BaseOf(target_);
}

int TAtomicFile::CreateHidden(
    const char* extension, mode_t mode,
    const std::function<void(int fd, std::string name, const TEndingLock&)>& adopt) {
  const std::string stem = HiddenStem(folder_fd_, base_);
  // Seeded once a thread: a random device made for every save costs more
  // than the save of a small strip (it opens and reads the system's source).
  // O_EXCL, not the number, keeps two names apart.
  thread_local std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
    std::string name = stem + suffix + extension;
    int error = 0;
    {
      // The file and its ending action come into being together: no ending
      // comes between the two, and none removes a file of that name that
      // another process holds.
      const TEndingLock lock;
      const int fd =
          ::openat(folder_fd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd >= 0) {
        adopt(fd, std::move(name), lock);
        return fd;
      }
      error = errno;
    }
    if (error != EEXIST) CreateFailed(full_path_, error);
  }
  CreateFailed(full_path_, EEXIST);
}

void TAtomicFile::CreateTemporary(const struct stat* existing) {
  // A new file is created with 0666 and O_EXCL, so that the system applies
  // the umask (and a default ACL) exactly as a plain create would; over an
  // existing one it starts private and takes that file's identity.
  TFileIdentity identity;
  if (existing != nullptr) {
    if (const int error = ReadIdentity(target_, *existing, identity); error != 0) {
      CreateFailed(full_path_, error);
    }
  }
  fd_ = CreateHidden(".tmp", existing != nullptr ? 0600 : 0666,
                     [this](int, std::string name, const TEndingLock& lock) {
                       temp_.Set(folder_fd_, std::move(name));
                       temp_.Arm(lock);
                     });
  seekable_ = true;
  if (existing == nullptr) return;
  existing_ = std::move(identity);
  ownership_ = GiveOwnership(fd_, *existing_);
  if (!ownership_.owner) WriteInPlaceWithBackup();
}

void TAtomicFile::WriteInPlaceWithBackup() {
  auto backup = std::make_unique<TInPlaceBackup>(folder_fd_);
  const int target =
      ::openat(folder_fd_, base_.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (target < 0) {
    // Without read permission there is no backup to be made: the file is
    // replaced, and becomes this process's.
    if (errno == EACCES || errno == EPERM) return;
    CreateFailed(full_path_, errno);
  }
  backup->SetTarget(target);
  struct stat st {};
  // Replaced by another file since: that one is replaced in its turn.
  if (::fstat(target, &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino != existing_->status.st_ino ||
      st.st_dev != existing_->status.st_dev) {
    return;
  }
  CreateHidden(".bak", 0600, [&backup](int fd, std::string name, const TEndingLock& lock) {
    backup->Adopt(fd, std::move(name), lock);
  });
  if (const int error = backup->Prepare(); error != 0) CreateFailed(full_path_, error);
  RemoveTemporary();
  backup_ = std::move(backup);
  fd_ = target;
}

void TAtomicFile::RemoveTemporary() {
  if (!temp_.Name().empty()) {
    const TEndingLock lock;
    if (temp_.Armed(lock)) {
      (void)::unlinkat(folder_fd_, temp_.Name().c_str(), 0);
      temp_.Disarm(lock);
    }
  }
  // The target's descriptor, when written in place with a backup, is the
  // backup's to close once it has put the old bytes back.
  if (backup_ == nullptr && fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TAtomicFile::Release() {
  RemoveTemporary();
  backup_.reset();
  if (folder_fd_ >= 0) ::close(std::exchange(folder_fd_, -1));
}

TAtomicFile::~TAtomicFile() {
  Release();
}

void TAtomicFile::Write(std::span<const std::uint8_t> bytes) {
  const TWriteGate::THeld held(backup_ != nullptr ? &backup_->Gate() : nullptr);
  WriteAll(fd_, bytes, -1);
}

void TAtomicFile::Reserve(std::uint64_t bytes) {
  if (!Seekable() || bytes == 0 ||
      bytes > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return;
  }
  // fallocate(2), never posix_fallocate: where the file system cannot
  // reserve, the C library's fallback writes zeros over the whole file.
  const TWriteGate::THeld held(backup_ != nullptr ? &backup_->Gate() : nullptr);
  (void)::fallocate(fd_, 0, 0, static_cast<off_t>(bytes));
}

void TAtomicFile::WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) - bytes.size()) {
    WriteFailed();
  }
  const TWriteGate::THeld held(backup_ != nullptr ? &backup_->Gate() : nullptr);
  WriteAll(fd_, bytes, static_cast<off_t>(offset));
}

void TAtomicFile::Write(std::span<const std::span<const std::uint8_t>> pieces) {
  // A test's write function sees every piece as a write of its own.
  if (WriteOverride()) {
    for (const auto piece : pieces) Write(piece);
    return;
  }
  const TWriteGate::THeld held(backup_ != nullptr ? &backup_->Gate() : nullptr);
  constexpr std::size_t kMaxPieces = IOV_MAX;
  iovec vectors[kMaxPieces];
  std::size_t next = 0;
  while (next < pieces.size()) {
    const std::size_t n = std::min(kMaxPieces, pieces.size() - next);
    for (std::size_t i = 0; i < n; ++i) {
      vectors[i].iov_base = const_cast<std::uint8_t*>(pieces[next + i].data());
      vectors[i].iov_len = pieces[next + i].size();
    }
    // A short write goes on from the first byte not taken; empty pieces
    // are passed over, so a call that takes nothing is a failure.
    std::span<iovec> left(vectors, n);
    for (AdvanceIoVector(left, 0); !left.empty(); AdvanceIoVector(left, 0)) {
      const ssize_t written = ::writev(fd_, left.data(), static_cast<int>(left.size()));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) WriteFailed();
      AdvanceIoVector(left, static_cast<std::size_t>(written));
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
  if (backup_ != nullptr) {
    // A file system that reports a failed write only when the file is
    // closed (NFS) does so on closing a duplicate too; the descriptor
    // itself stays for putting the old bytes back.
    const int duplicate = ::dup(fd_);
    if (duplicate < 0 || ::close(duplicate) != 0) WriteFailed();
    backup_->Commit();
    return;
  }
  if (existing_) {
    if (const int error = GiveModeAndAttributes(fd_, *existing_, ownership_); error != 0) {
      CreateFailed(full_path_, error);
    }
  }
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) WriteFailed();
  if (temp_.Name().empty()) return;
  // Once renamed, the name is the target's: no ending may remove it then.
  int error = 0;
  {
    const TEndingLock lock;
    if (::renameat(folder_fd_, temp_.Name().c_str(), folder_fd_, base_.c_str()) != 0) {
      error = errno;
    } else {
      temp_.Disarm(lock);
    }
  }
  if (error != 0) CreateFailed(full_path_, error);
}

}  // namespace glyphstrip
