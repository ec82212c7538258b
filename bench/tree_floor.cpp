// The least a tree composer can cost on one thread: find the folders that
// hold the first state image (readdir, links not followed), read each
// one's four sources through one buffer, and write as many bytes as its
// strip file holds. Only the C library, as a minimal native program.
//
//   glyphstrip-tree-floor OUT_NAME DIR...
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Walk reads one directory to its end and closes it, calls Compose if the first state image was
// there, then descends into the subfolders it noted. Compose takes the output's size from the
// first source's header, while the bytes it writes are whatever the reads left in the shared
// buffer. A failure in one folder is remembered for the exit code but does not stop the others.
constexpr std::size_t kBufferBytes = std::size_t{1} << 20;
unsigned char buffer[kBufferBytes];
const char* const kNames[] = {"EMOTION_1_UP.bmp", "EMOTION_2_DISABLE.bmp", "EMOTION_3_CLICK.bmp",
                              "EMOTION_4_DOWN.bmp"};

std::int32_t Le32(const unsigned char* p) {
  // The top byte is widened before its shift so that it can reach the sign bit: E0 FF FF FF gives
  // -32.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | p[1] << 8 | p[2] << 16 |
                                   static_cast<std::uint32_t>(p[3]) << 24);
}

bool Compose(const std::string& dir, const char* out_name) {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  for (int i = 0; i < 4; ++i) {
    const int fd = ::open((dir + "/" + kNames[i]).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool first_chunk = true;
    for (;;) {
      const ssize_t n = ::read(fd, buffer, kBufferBytes);
      if (n < 0) return false;
      if (n == 0) break;
      // Width and height end at byte 26; a shorter first read leaves both zero. Magnitudes are
      // taken because a top-down BMP has a negative height.
      if (i == 0 && first_chunk && n >= 26) {
        width = static_cast<std::uint64_t>(std::llabs(Le32(buffer + 18)));
        height = static_cast<std::uint64_t>(std::llabs(Le32(buffer + 22)));
      }
      first_chunk = false;
    }
    ::close(fd);
  }
  // A 54-byte header and four cells at 4 bytes a pixel: 32 × 32 gives 16438. A zero side gives an
  // empty file.
  std::uint64_t left = width * height == 0 ? 0 : 54 + 4 * width * 4 * height;
  const int out =
      ::open((dir + "/" + out_name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) return false;
  while (left > 0) {
    const std::size_t chunk = left < kBufferBytes ? static_cast<std::size_t>(left) : kBufferBytes;
    const ssize_t n = ::write(out, buffer, chunk);
    if (n <= 0) return false;
    // A write may take fewer bytes than asked; the loop goes on with the remainder.
    left -= static_cast<std::uint64_t>(n);
  }
  return ::close(out) == 0;
}

bool Walk(const std::string& dir, const char* out_name) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  bool holds = false;
  std::vector<std::string> folders;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    unsigned char type = e->d_type;
    // Some file systems leave the type unknown. lstat does not follow links, so a link to a folder
    // counts as a file here and is not entered.
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (::lstat((dir + "/" + e->d_name).c_str(), &st) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
    }
    if (type == DT_DIR) {
      folders.emplace_back(dir + "/" + e->d_name);
    } else if (std::strcmp(e->d_name, kNames[0]) == 0) {
      holds = true;
    }
  }
  ::closedir(d);
  bool ok = !holds || Compose(dir, out_name);
  // Walk stands left of && so that an earlier failure does not skip the folders still to come.
  for (const std::string& folder : folders) ok = Walk(folder, out_name) && ok;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: glyphstrip-tree-floor OUT_NAME DIR...\n", stderr);
    return 2;
  }
  bool ok = true;
  for (int i = 2; i < argc; ++i) ok = Walk(argv[i], argv[1]) && ok;
  return ok ? 0 : 1;
}
