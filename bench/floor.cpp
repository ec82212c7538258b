// The least any composer can cost: read the four sources through one 1 MiB
// buffer and write as many bytes as the strip file holds. Only the C library,
// so that it starts as fast as a native program can.
//
//   glyphstrip-floor OUT FILE...     (the strip: N cells of the first file's size, 32-bit)
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
unsigned char buffer[kBufferBytes];

std::int32_t Le32(const unsigned char* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | p[1] << 8 | p[2] << 16 |
                                   static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: glyphstrip-floor OUT FILE...\n", stderr);
    return 2;
  }
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  for (int i = 2; i < argc; ++i) {
    const int fd = ::open(argv[i], O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    bool first_chunk = true;
    for (;;) {
      const ssize_t n = ::read(fd, buffer, kBufferBytes);
      if (n < 0) return 1;
      if (n == 0) break;
      if (i == 2 && first_chunk && n >= 26) {
        width = static_cast<std::uint64_t>(std::llabs(Le32(buffer + 18)));
        height = static_cast<std::uint64_t>(std::llabs(Le32(buffer + 22)));
      }
      first_chunk = false;
    }
    ::close(fd);
  }
  std::uint64_t left = width * height == 0 ? 0 : 54 + 4 * width * (argc - 2) * height;
  const int out = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) return 1;
  while (left > 0) {
    const std::size_t chunk = left < kBufferBytes ? static_cast<std::size_t>(left) : kBufferBytes;
    const ssize_t n = ::write(out, buffer, chunk);
    if (n <= 0) return 1;
    left -= static_cast<std::uint64_t>(n);
  }
  return ::close(out) == 0 ? 0 : 1;
}
