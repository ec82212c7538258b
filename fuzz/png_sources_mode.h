// The harness's PNG mode: inputs whose image A or B begins with the PNG
// signature are composed from PNG (and BMP) sources as glyphstrip-cli
// composes them, and the strip is written as PNG and read back.
#pragma once

#include <cstdint>
#include <span>

namespace glyphstrip {

// Composes `count` sources, source i being B when bit i of `from_b` is set
// and A otherwise; aborts on a broken invariant. False, doing nothing, when
// neither image is a PNG.
bool FuzzPngSources(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, int count,
                    unsigned from_b);

}  // namespace glyphstrip
