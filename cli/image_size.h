// The size an image file declares in its header, read without decoding it:
// what the warnings about scaled sources compare.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace glyphstrip::cli {

struct TImageSize {
  std::int64_t width = 0;
  std::int64_t height = 0;
  friend bool operator==(const TImageSize&, const TImageSize&) = default;
};

// Width and height as a load reports them (a top-down BMP's height made
// positive; 0 × 0 for an empty file), from a BMP or PNG header. Nothing for
// a file that cannot be read or is neither.
std::optional<TImageSize> ReadImageSize(const std::string& file_name);

}  // namespace glyphstrip::cli
