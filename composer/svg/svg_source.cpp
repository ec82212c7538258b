#include "composer/svg/svg_source.h"

#include <cmath>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "composer/base/errors.h"
#include "composer/base/out_of_memory.h"
#include "composer/base/string_table.h"
#include "composer/svg/straight_pixels.h"
#include "composer/svg/svg_document.h"
#include "composer/svg/svg_drawings.h"

namespace glyphstrip {
namespace {

[[noreturn]] void NoSize() {
  throw EInvalidGraphic(std::string(SInvalidBitmap));
}

// A length in pixels made whole: rounded up, so that a partly covered pixel
// is kept, except within 1/1024 of a pixel above a whole number, which is
// what converting a size from inches or millimetres leaves.
std::int32_t WholePixels(double length) {
  if (!(length > 0)) NoSize();
  const double whole = std::ceil(length - 1.0 / 1024);
  if (whole < 1) NoSize();
  if (whole > std::numeric_limits<std::int32_t>::max()) RaiseOutOfMemory();
  return static_cast<std::int32_t>(whole);
}

}  // namespace

TSvgSource::TSvgSource(std::unique_ptr<const TSourceBytes> bytes, int density) try
    : TSource(TSourceKind::kSvg) {
  TSvgDocument document = ReadSvgDocument(*bytes);
  compressed_ = document.compressed;
  filter_passes_ = document.filter_passes;
  text_ = std::move(document.text);
  text_hash_ = svg_drawings::TextOf(text_).hash;
  if (const auto own = svg_drawings::FindOwnSize(Text())) {
    own_width_ = own->width;
    own_height_ = own->height;
    size_from_ = own->from;
  } else {
    renderer_ = std::make_unique<TLibrsvgRenderer>(text_);
    size_from_ = renderer_->OwnSize(own_width_, own_height_);
    if (size_from_ == TSizeFrom::kNone) NoSize();
    svg_drawings::KeepOwnSize(Text(), {own_width_, own_height_, size_from_});
  }
  own_width_ *= density;
  own_height_ *= density;
  facts_ = TImageData::Describe(WholePixels(own_width_), WholePixels(own_height_), 32);
  // At its own size, as a first source is drawn; a later one is checked
  // again at its cell's.
  CheckFilterWork(filter_passes_, facts_.width, facts_.height);
  facts_.pixel_format = pf32bit;
  facts_.masks = {TChannelMask::FromMask(0x00FF0000), TChannelMask::FromMask(0x0000FF00),
                  TChannelMask::FromMask(0x000000FF)};
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

TSvgSource::~TSvgSource() = default;

std::shared_ptr<const TImageData> TSvgSource::Drawing(std::int32_t width, std::int32_t height) {
  if (auto kept = svg_drawings::FindDrawing(Text(), own_width_, own_height_, width, height)) {
    return kept;
  }
  CheckFilterWork(filter_passes_, width, height);
  // Parsed only now when its own size was known already.
  if (!renderer_) renderer_ = std::make_unique<TLibrsvgRenderer>(text_);
  auto image = TImageData::Create(width, height, 32);
  image->pixel_format = facts_.pixel_format;
  image->masks = facts_.masks;
  renderer_->Render(own_width_, own_height_, width, height, image->pixels.data(), image->stride);
  for (std::int32_t y = 0; y < height; ++y) {
    StraightenPixels(image->Row(y), static_cast<std::size_t>(width));
  }
  svg_drawings::KeepDrawing(Text(), own_width_, own_height_, image);
  return image;
}

std::shared_ptr<TImageData> TSvgSource::Render(std::int32_t width, std::int32_t height) try {
  // A copy of its own: a kept drawing is shared, and its taker may change it
  // (a load premultiplies in place).
  return std::make_shared<TImageData>(*Drawing(width, height));
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

const TRowSource& TSvgSource::Prepare(const TCellCopy& cell) try {
  // Drawn at the cell's size. A cell of no size (an empty first source)
  // copies nothing; the document is still drawn, at its own size as a load
  // draws it, so that it fails where a load would.
  const bool to_cell = cell.width > 0 && cell.height > 0;
  drawn_ = Drawing(to_cell ? cell.width : facts_.width, to_cell ? cell.height : facts_.height);
  renderer_.reset();
  text_ = {};
  rows_ = std::make_unique<TImageRows>(*drawn_, cell.premultiply);
  return *rows_;
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

}  // namespace glyphstrip
