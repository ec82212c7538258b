// A picture file opened for reading, by the rules every source follows
// whatever its format: a name relative to the current directory, regular
// files only, other processes still free to read it.
#pragma once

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

 private:
  int fd_ = -1;
};

}  // namespace glyphstrip
