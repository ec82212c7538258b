// A picture file opened for reading, by the rules every source follows
// whatever its format: a name relative to the current directory, regular
// files only, other processes still free to read it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace glyphstrip {

class TSourceFile {
 public:
  // EFOpenError (the full path and the system's text) when the file cannot
  // be opened; EISDIR for a directory, EINVAL for a FIFO, device or socket.
  // A file a TOpenedSource of this thread holds under the same name is not
  // opened again: this takes a duplicate of its descriptor.
  explicit TSourceFile(const std::string& file_name);
  ~TSourceFile();
  TSourceFile(const TSourceFile&) = delete;
  TSourceFile& operator=(const TSourceFile&) = delete;

  // Shared with every duplicate: read it by offset (pread), not position.
  int Descriptor() const { return fd_; }
  // The file's size when it was opened.
  std::uint64_t Size() const { return size_; }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// A source opened ahead of its reader, to tell its format by its first
// bytes without opening it twice: while this lives, the TSourceFile its
// reader makes of the same name on the same thread reads the very file whose
// head was read here.
class TOpenedSource {
 public:
  // As many first bytes as any format is told by.
  static constexpr std::size_t kHeadBytes = 8;

  // Never raises for the file: one that cannot be opened is held as nothing,
  // and its reader, opening it itself, says why.
  explicit TOpenedSource(const std::string& file_name);
  ~TOpenedSource();
  TOpenedSource(const TOpenedSource&) = delete;
  TOpenedSource& operator=(const TOpenedSource&) = delete;

  // The file's first bytes: fewer when it is shorter, none when it could not
  // be opened.
  std::span<const std::uint8_t> Head() const { return {head_.data(), head_size_}; }

 private:
  friend class TSourceFile;

  std::string name_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::array<std::uint8_t, kHeadBytes> head_{};
  std::size_t head_size_ = 0;
  TOpenedSource* next_ = nullptr;  // the thread's other opened sources
};

}  // namespace glyphstrip
