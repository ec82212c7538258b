// A set's disabled cell made from its up image, for a set drawn without one:
// on the up image's transparent colour (its bottom-left pixel), the shape
// (every pixel of another colour) in pure white one pixel right and down,
// then in pure grey ($808080) in place. The buttons turn white into the
// highlight, grey into the shadow and the transparent colour into the face,
// so they draw this cell as they draw a lone up image disabled.
#pragma once

#include <memory>

#include "composer/image/image_data.h"
#include "composer/image/row_source.h"
#include "composer/image/source.h"

namespace glyphstrip {

class TDerivedDisabledSource final : public TSource {
 public:
  // `up`: the up image, opened for this cell alone (its own open of the
  // file, at the set's density). The cell has its size.
  explicit TDerivedDisabledSource(std::unique_ptr<TSource> up);
  ~TDerivedDisabledSource() override;

  // The up image is copied as it lands in its own cell (the same
  // premultiplying), and the cell drawn from that copy: colours are
  // compared as the buttons compare them, by B, G and R alone. The shape is
  // opaque; the rest is the bottom-left pixel, its fourth byte included.
  // These pixels are final: they are never premultiplied again.
  const TRowSource& Prepare(const TCellCopy& cell) override;

 private:
  std::unique_ptr<TSource> up_;
  std::shared_ptr<TImageData> image_;
  std::unique_ptr<TRowSource> rows_;
};

// The drawing itself, in place over a display-format image that holds the
// up image's pixels.
void DrawDerivedDisabled(TImageData& image);

}  // namespace glyphstrip
