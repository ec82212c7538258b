#include "testing/write_seam.h"

#include <algorithm>

namespace glyphstrip::testkit {

TFaultyDisk::TFaultyDisk(const TWriteFault& fault)
    : fault_(fault),
      budget_(fault.written_before),
      seam_([this](int fd, const void* data, std::size_t size, off_t offset) -> ssize_t {
        // The seam's calls come one at a time, even from two threads.
        ++calls_;
        if (budget_ == 0) {
          errno = fault_.error_code;
          return fault_.error_code == 0 ? 0 : -1;
        }
        const std::size_t n = std::min({size, budget_, fault_.largest_write});
        budget_ -= n;
        return SystemWrite(fd, data, n, offset);
      }) {}

}  // namespace glyphstrip::testkit
