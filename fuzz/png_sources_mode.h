// The harness's PNG mode: inputs whose image A or B begins with the PNG
// signature are composed from PNG (and BMP) sources as glyphstrip-cli
// composes them, and the strip is written as PNG and read back.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace glyphstrip {

// Composes `count` sources, source i being B when bit i of `from_b` is set
// and A otherwise; aborts on a broken invariant. False, doing nothing, when
// neither image is a PNG. `bmp_too_slow` tells the BMP sources that are
// legal but too large to be worth loading, as the BMP modes skip them.
bool FuzzPngSources(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b, int count,
                    unsigned from_b,
                    const std::function<bool(std::span<const std::uint8_t>)>& bmp_too_slow);

}  // namespace glyphstrip
