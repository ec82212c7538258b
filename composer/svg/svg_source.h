// An SVG document opened as a source: its text read (svg_document.h) and
// parsed when it is opened, its pixels drawn when the composition asks for
// them (librsvg_renderer.h); what librsvg made of the same text lately is
// taken again (svg_drawings.h). It is a 32-bit source with alpha (pf32bit)
// whose fourth byte is the drawing's alpha, its colours made straight
// (straight_pixels.h), exactly as a PNG with alpha is; rows top-down, B, G,
// R, A.
//
// Its size, what a load installs, is its own size (its width and height in
// pixels, else its viewBox's) times the set's density, rounded up to whole
// pixels. Its rows are drawn at the size of the cell they are copied into,
// so that a copy never scales them: an SVG is never drawn at one size and
// then scaled to another.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "composer/image/image_data.h"
#include "composer/image/source.h"
#include "composer/io/source_bytes.h"
#include "composer/svg/librsvg_renderer.h"
#include "composer/svg/svg_drawings.h"

namespace glyphstrip {

class TSvgSource final : public TSource {
 public:
  using TSizeFrom = TLibrsvgRenderer::TSizeFrom;

  // What ReadSvgDocument and the renderer raise for the document;
  // EInvalidGraphic when it has no size (none, or one under a pixel); and
  // EOSError (ENOMEM) when its size at `density` breaks the 1 GiB rule:
  // all before any pixel is drawn.
  TSvgSource(std::unique_ptr<const TSourceBytes> bytes, int density);
  ~TSvgSource() override;

  // Where its own size comes from, and whether its file is gzip-compressed.
  TSizeFrom SizeFrom() const { return size_from_; }
  bool Compressed() const { return compressed_; }

  // The document drawn whole at width × height (both positive), straight
  // pixels in a pf32bit image. EOSError (ENOMEM) as image creation raises
  // it; EInvalidGraphic when librsvg refuses to draw. Only before Prepare.
  std::shared_ptr<TImageData> Render(std::int32_t width, std::int32_t height);

  const TRowSource& Prepare(const TCellCopy& cell) override;

 private:
  std::shared_ptr<const TImageData> Drawing(std::int32_t width, std::int32_t height);
  svg_drawings::TText Text() const { return {text_, text_hash_}; }

  std::vector<std::uint8_t> text_;  // until Prepare
  std::size_t text_hash_ = 0;
  std::unique_ptr<TLibrsvgRenderer> renderer_;
  double own_width_ = 0;  // at the density, before rounding
  double own_height_ = 0;
  TSizeFrom size_from_ = TSizeFrom::kNone;
  bool compressed_ = false;
  std::uint64_t filter_passes_ = 0;
  std::shared_ptr<const TImageData> drawn_;
  std::unique_ptr<TRowSource> rows_;
};

}  // namespace glyphstrip
