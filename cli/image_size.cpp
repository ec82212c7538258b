#include "cli/image_size.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <span>

#include "composer/base/byte_reader.h"
#include "composer/base/errors.h"
#include "composer/png/png_reader.h"

namespace glyphstrip::cli {
namespace {

// A BMP's file header and the width and height of either header kind; a
// PNG's signature and its IHDR chunk's width and height.
constexpr std::size_t kHeadBytes = 26;

std::uint32_t BigEndian32(std::span<const std::uint8_t> b) {
  return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
         static_cast<std::uint32_t>(b[2]) << 8 | b[3];
}

std::optional<TImageSize> SizeOf(std::span<const std::uint8_t> head) {
  if (head.empty()) return TImageSize{};
  TByteReader reader(head);
  if (IsPngSignature(head)) {
    reader.Skip(12);
    const auto ihdr = reader.Take(4);
    if (!std::equal(ihdr.begin(), ihdr.end(), "IHDR")) return std::nullopt;
    const std::uint32_t width = BigEndian32(reader.Take(4));
    const std::uint32_t height = BigEndian32(reader.Take(4));
    return TImageSize{width, height};
  }
  if (reader.U8() != 'B' || reader.U8() != 'M') return std::nullopt;
  reader.Seek(14);
  if (reader.U32() == 12) {
    const std::uint16_t width = reader.U16();
    const std::uint16_t height = reader.U16();
    return TImageSize{width, height};
  }
  const std::int32_t width = reader.I32();
  const std::int64_t height = reader.I32();
  return TImageSize{width, std::llabs(height)};
}

}  // namespace

std::optional<TImageSize> ReadImageSize(const std::string& file_name) {
  // As the composition opens its sources: a FIFO put in a source's place
  // since then must not hold the warning up.
  const int fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::array<std::uint8_t, kHeadBytes> head{};
  std::size_t filled = 0;
  while (filled < head.size()) {
    const ssize_t n = ::read(fd, head.data() + filled, head.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<std::size_t>(n);
  }
  ::close(fd);
  try {
    return SizeOf(std::span(head.data(), filled));
  } catch (const EReadError&) {
    return std::nullopt;
  }
}

}  // namespace glyphstrip::cli
