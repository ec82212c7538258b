// A picture file opened for reading, by the rules every source follows
// whatever its format: a name relative to the current directory, regular
// files only, other processes still free to read it. It is opened once,
// by whoever reads it, and handed on to the reader of its format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "composer/io/source_bytes.h"

namespace glyphstrip {

class TSourceFile final : public TSourceBytes {
 public:
  // EFOpenError (the full path and the system's text) when the file cannot
  // be opened; EISDIR for a directory, EINVAL for a FIFO, device or socket.
  explicit TSourceFile(const std::string& file_name);
  ~TSourceFile() override;

  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) const override;
  bool ReadVectorAt(std::uint64_t offset, std::span<iovec> buffers) const override;

  // The first bytes are read once, when the file is opened: every reader
  // starts with its headers, and a glyph's file is often no longer.
  static constexpr std::size_t kFirstRead = std::size_t{64} << 10;

 private:
  // Reads from the file itself, past what was read at opening.
  std::size_t ReadFile(std::uint64_t offset, std::uint8_t* into, std::size_t size) const;

  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::vector<std::uint8_t> first_;
};

}  // namespace glyphstrip
