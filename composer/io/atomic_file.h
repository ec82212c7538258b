// Replacing a file so that readers see either the old or the complete new
// contents: a temporary file beside the target is written and renamed over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

#include "composer/io/save_signals.h"

namespace glyphstrip {

class TAtomicFile {
 public:
  // Refuses with EFCreateError (full path, system text) when the target is a
  // directory, exists without write permission, or no temporary file can be
  // made beside it. The file in place at the end is what a plain create
  // would leave: an existing file's permission bits, owner and group (the
  // owner and group where this process may set them), 0666 less the umask
  // for a new one, and symbolic links written through, dangling ones too. A
  // target that exists and is not a regular file (a FIFO, a terminal) cannot
  // be replaced and is written in place; a FIFO nobody reads is ENXIO at
  // once.
  explicit TAtomicFile(const std::string& file_name);
  // Removes the temporary file unless Commit succeeded. So does a signal
  // that ends the program meanwhile, once RemoveTemporaryFilesOnSignals
  // has been called.
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  // EWriteError when the system writes less than everything.
  void Write(std::span<const std::uint8_t> bytes);
  // The pieces one after the other, as few system calls as writev(2) allows.
  void Write(std::span<const std::span<const std::uint8_t>> pieces);
  // Whether WriteAt can be used: false when writing a FIFO or a terminal in
  // place.
  bool Seekable() const { return !temp_.empty(); }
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
  // Closes the file and renames it into the target's place. Nothing is
  // flushed to the disk: the rename alone keeps the previous file whole
  // until the new one is complete.
  void Commit();

 private:
  void OpenInPlace();
  // `existing`: the target's status when it exists.
  void CreateTemporary(const struct stat* existing);

  std::string full_path_;  // as messages show it
  std::string target_;     // where the file ends up (symbolic links followed)
  std::string temp_;       // empty when writing in place
  // Removes temp_ if a signal ends the program before Commit renames it.
  TTemporaryFileGuard temp_guard_;
  int fd_ = -1;
  bool committed_ = false;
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
