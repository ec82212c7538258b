// The strip's display format as the writers need it: 32-bit pixels of
// B, G, R and the fourth byte, which both the BMP and the PNG file take row
// by row.
#pragma once

#include <memory>

#include "composer/image/image_data.h"

namespace glyphstrip {

// The pixels of an image in that layout: the image itself when it is, else a
// copy drawn into a new display bitmap, held as long as this is.
class TDisplayLayoutImage {
 public:
  explicit TDisplayLayoutImage(const TImageData& image);
  const TImageData* operator->() const { return source_; }

 private:
  std::shared_ptr<TImageData> converted_;
  const TImageData* source_;
};

}  // namespace glyphstrip
