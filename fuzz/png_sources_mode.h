// The harness's PNG mode: inputs whose image A or B begins with the PNG
// signature are composed from PNG (and BMP) sources as glyphstrip-cli
// composes them, and the strip is written as PNG and read back.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace glyphstrip {

using TFuzzBytes = std::span<const std::uint8_t>;

// What the mode borrows from the rest of the harness.
struct TPngModeHooks {
  // Whether a BMP source is legal but too large to be worth loading, as the
  // BMP modes skip it.
  std::function<bool(TFuzzBytes)> bmp_too_slow;
  // Writes `bytes` to scratch file `index` (0 or 1) and returns its name.
  std::function<std::string(int index, TFuzzBytes bytes)> scratch_file;
};

// Composes `count` sources, source i being B when bit i of `from_b` is set
// and A otherwise, from memory, and with `from_files` also from files as
// glyphstrip-cli reads them, which must give the same strip or failure.
// Aborts on a broken invariant. False, doing nothing, when neither image is
// a PNG.
bool FuzzPngSources(TFuzzBytes a, TFuzzBytes b, int count, unsigned from_b, bool from_files,
                    const TPngModeHooks& hooks);

}  // namespace glyphstrip
