// A picture file opened for reading, by the rules every source follows
// whatever its format: a name relative to the current directory, regular
// files only, other processes still free to read it.
#pragma once

#include <cstdint>
#include <string>

namespace glyphstrip {

class TSourceFile {
 public:
  // EFOpenError (the full path and the system's text) when the file cannot
  // be opened; EISDIR for a directory, EINVAL for a FIFO, device or socket.
  explicit TSourceFile(const std::string& file_name);
  ~TSourceFile();
  TSourceFile(const TSourceFile&) = delete;
  TSourceFile& operator=(const TSourceFile&) = delete;

  int Descriptor() const { return fd_; }
  // The file's size when it was opened.
  std::uint64_t Size() const { return size_; }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace glyphstrip
