// Replacing a file so that readers see either the old or the complete new
// contents: a temporary file beside the target is written and renamed over it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include <sys/types.h>

namespace glyphstrip {

class TAtomicFile {
 public:
  // Refuses with EFCreateError (full path, system text) when the target is a
  // directory, exists without write permission, or no temporary file can be
  // made beside it. A target that exists and is not a regular file (a FIFO,
  // a terminal) cannot be replaced and is written in place.
  explicit TAtomicFile(const std::string& file_name);
  // Removes the temporary file unless Commit succeeded.
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  // EWriteError when the system writes less than everything.
  void Write(std::span<const std::uint8_t> bytes);
  // The pieces one after the other, as few system calls as writev(2) allows.
  void Write(std::span<const std::span<const std::uint8_t>> pieces);
  // Flushes the data to the disk and puts the file in the target's place.
  void Commit();

 private:
  std::string full_path_;  // as messages show it
  std::string target_;     // where the file ends up (symbolic links followed)
  std::string temp_;       // empty when writing in place
  int fd_ = -1;
  bool committed_ = false;
};

// Test seam: replaces write(2) for every TAtomicFile; an empty function
// restores it. Tests use it to make a write fail part-way.
using TWriteFunction = std::function<ssize_t(int fd, const void* data, std::size_t size)>;
void SetWriteFunctionForTesting(TWriteFunction write_function);

}  // namespace glyphstrip
