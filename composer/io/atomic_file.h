// Replacing a file so that readers see either the old or the complete new
// contents: a temporary file beside the target is written and renamed over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

#include "composer/io/ending_actions.h"
#include "composer/io/file_identity.h"
#include "composer/io/in_place_backup.h"

namespace glyphstrip {

class TAtomicFile {
 public:
  // Refuses with EFCreateError (full path, system text) when the target is a
  // directory, exists without write permission, or no temporary file can be
  // made beside it. The file in place at the end is what a plain create
  // would leave: an existing file's permission bits, extended attributes
  // (its ACL among them), owner and group (the owner and group where this
  // process may set them, the set-id bits where it may set both), 0666 less
  // the umask for a new one, and symbolic links written through, dangling
  // ones too. An existing file whose owner this process cannot give a new
  // file is written in place instead, its old bytes kept in a hidden backup
  // beside it until the new ones are complete and put back on any failure,
  // so that it keeps its owner and inode; EFCreateError when that backup
  // cannot be made. A target that exists and is not a regular file (a FIFO,
  // a terminal) cannot be replaced and is written in place; a FIFO nobody
  // reads is ENXIO at once.
  explicit TAtomicFile(const std::string& file_name);
  // Removes the temporary file, or puts the old bytes back, unless Commit
  // succeeded. So does a signal that ends the program meanwhile, once
  // StartEndingSignals has run (ending_signals.h).
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  // EWriteError when the system writes less than everything.
  void Write(std::span<const std::uint8_t> bytes);
  // The pieces one after the other, as few system calls as writev(2) allows.
  void Write(std::span<const std::span<const std::uint8_t>> pieces);
  // Whether WriteAt can be used: false when writing a FIFO or a terminal in
  // place.
  bool Seekable() const { return seekable_; }
  // Sets `bytes`, the whole file's size, aside on the disk at once, so that
  // the writes need not reserve room a block at a time (on ext4 that
  // reservation is most of a write's cost beside the copy, and two threads
  // writing contend for it). Only advice: where the system cannot, nothing
  // happens, and the writes find out whether the room is there. Call it
  // before writing, with the exact size the file will have.
  void Reserve(std::uint64_t bytes);
  // `bytes` at `offset`, leaving the file position alone; two threads may
  // write different parts at once. EWriteError as Write.
  void WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
  // Closes the file and renames it into the target's place (EFCreateError
  // when the rename, or giving it the old file's identity, fails). Nothing
  // is flushed to the disk: the rename alone keeps the previous file whole
  // until the new one is complete.
  void Commit();

 private:
  void Open(const std::string& file_name);
  void OpenInPlace();
  void OpenFolder();
  // `existing`: the target's status when it exists.
  void CreateTemporary(const struct stat* existing);
  // Over a file whose owner the temporary one could not take: the save goes
  // in place, unless the target cannot be read for its backup (the
  // temporary file is then kept, owned by this process).
  void WriteInPlaceWithBackup();
  // Creates a new hidden file beside the target, "." + the target's name +
  // a random part + `extension`, and hands it to `adopt` under the lock
  // that created it: its descriptor, or EFCreateError.
  int CreateHidden(const char* extension, mode_t mode,
                   const std::function<void(int fd, std::string name, const TEndingLock&)>& adopt);
  // Removes the temporary file unless renamed, and closes what is open.
  void RemoveTemporary();
  void Release();

  std::string full_path_;                  // as messages show it
  std::string target_;                     // where the file ends up (symbolic links followed)
  int folder_fd_ = -1;                     // the target's folder, which every name below is in
  std::string base_;                       // the target's name there
  std::optional<TFileIdentity> existing_;  // what the replaced file carries
  TOwnership ownership_;                   // what of it the temporary file has
  // Removes the temporary file if a signal ends the program before Commit
  // renames it; armed while it exists.
  TRemoveOnEnding temp_;
  // When writing a regular file in place.
  std::unique_ptr<TInPlaceBackup> backup_;
  int fd_ = -1;
  bool seekable_ = false;
};

// Test seam: replaces the system's write for every TAtomicFile; an empty
// function restores it. Tests use it to make a write fail part-way. `offset`
// is −1 for a write at the file position (write(2)), else where pwrite(2)
// would write. Calls are made one at a time, even from two threads.
using TWriteFunction =
    std::function<ssize_t(int fd, const void* data, std::size_t size, off_t offset)>;
void SetWriteFunctionForTesting(TWriteFunction write_function);
// What the seam stands in for: write(2), or pwrite(2) at `offset` ≥ 0.
ssize_t SystemWrite(int fd, const void* data, std::size_t size, off_t offset);

}  // namespace glyphstrip
