// The bytes of one source picture, however they are held: a file opened for
// reading, or a picture already in memory. Readers of every format read
// their source through this, by offset, so that one object may be read by
// several threads at once.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace glyphstrip {

class TSourceBytes {
 public:
  TSourceBytes() = default;
  virtual ~TSourceBytes() = default;
  TSourceBytes(const TSourceBytes&) = delete;
  TSourceBytes& operator=(const TSourceBytes&) = delete;

  // The size when the source was opened. A file may shrink afterwards; its
  // reads then come up short.
  virtual std::uint64_t Size() const = 0;
  // Up to `size` bytes from `offset` into `into`; fewer only when the bytes
  // end first. EReadError when the system fails to read.
  virtual std::size_t ReadAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) const = 0;
  // The buffers of `buffers` filled in order from `offset` on; false when
  // the bytes end first, the rest of the buffers then zero. EReadError as
  // ReadAt.
  virtual bool ReadVectorAt(std::uint64_t offset, std::span<iovec> buffers) const;

  // The first bytes, read when the source was opened (fewer when it is
  // shorter): what a format is told by.
  static constexpr std::size_t kHeadBytes = 16;
  std::span<const std::uint8_t> Head() const { return {head_, head_size_}; }

 protected:
  // Reads the head; called once by the constructor of the final class.
  void ReadHead();

 private:
  std::uint8_t head_[kHeadBytes] = {};
  std::size_t head_size_ = 0;
};

// A picture held in memory by its caller, who keeps it alive and unchanged
// while this is read.
class TMemoryBytes final : public TSourceBytes {
 public:
  explicit TMemoryBytes(std::span<const std::uint8_t> bytes);

  std::uint64_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* into, std::size_t size) const override;

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace glyphstrip
