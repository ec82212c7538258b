/*
 * Compares two bitmaps from the coarsest property to the finest and returns at the first mismatch.
 * The order matters: the pixel loop walks both bitmaps by the expected one's size, so it may run
 * only once the sizes agree.
 */
#include "testing/strip_compare.h"

#include <cstdint>
#include <cstring>
#include <sstream>

namespace glyphstrip::testkit {

std::string StripDifference(const TBitmap& expected, const TBitmap& actual) {
  std::ostringstream out;
  if (expected.Width() != actual.Width() || expected.Height() != actual.Height()) {
    out << "size: expected " << expected.Width() << " x " << expected.Height() << ", actual "
        << actual.Width() << " x " << actual.Height();
    return out.str();
  }
  if (expected.AlphaFormat() != actual.AlphaFormat()) {
    out << "alpha mode: expected " << int{expected.AlphaFormat()} << ", actual "
        << int{actual.AlphaFormat()};
    return out.str();
  }
  for (int y = 0; y < expected.Height(); ++y) {
    const std::uint8_t* e = expected.ScanLine(y);
    const std::uint8_t* a = actual.ScanLine(y);
    for (int x = 0; x < expected.Width(); ++x) {
      std::uint32_t want = 0;
      std::uint32_t got = 0;
      // Four bytes a pixel, alpha included, so a difference in alpha alone counts; memcpy reads
      // them without assuming that a scan line is aligned for 32-bit access.
      std::memcpy(&want, e + static_cast<std::size_t>(x) * 4, 4);
      std::memcpy(&got, a + static_cast<std::size_t>(x) * 4, 4);
      if (want != got) {
        out << "pixel (" << x << ", " << y << "): expected 0x" << std::hex << want << ", actual 0x"
            << got;
        return out.str();
      }
    }
  }
  return {};
}

}  // namespace glyphstrip::testkit
