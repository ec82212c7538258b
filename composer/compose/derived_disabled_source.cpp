#include "composer/compose/derived_disabled_source.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "composer/base/out_of_memory.h"
#include "composer/image/stretch_copy.h"

namespace glyphstrip {
namespace {

constexpr std::uint32_t kColour = 0x00FFFFFFu;  // B, G, R of a display pixel
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kGrey = 0xFF808080u;

std::uint32_t PixelAt(const TImageData& image, std::int32_t x, std::int32_t y) {
  std::uint32_t pixel = 0;
  std::memcpy(&pixel, image.Row(y) + static_cast<std::size_t>(x) * 4, 4);
  return pixel;
}

void SetPixel(TImageData& image, std::int32_t x, std::int32_t y, std::uint32_t pixel) {
  std::memcpy(image.Row(y) + static_cast<std::size_t>(x) * 4, &pixel, 4);
}

}  // namespace

void DrawDerivedDisabled(TImageData& image) {
  if (image.Empty()) return;
  const std::uint32_t transparent = PixelAt(image, 0, image.height - 1);
  const auto shape = [&](std::uint32_t pixel) {
    return (pixel & kColour) != (transparent & kColour);
  };
  // From the last pixel back to the first, each pixel's result needs only
  // itself and the pixel up and left of it, neither yet drawn over: one
  // image is enough.
  for (std::int32_t y = image.height - 1; y >= 0; --y) {
    for (std::int32_t x = image.width - 1; x >= 0; --x) {
      std::uint32_t out = transparent;
      if (shape(PixelAt(image, x, y))) {
        out = kGrey;
      } else if (x > 0 && y > 0 && shape(PixelAt(image, x - 1, y - 1))) {
        out = kWhite;
      }
      SetPixel(image, x, y, out);
    }
  }
}

TDerivedDisabledSource::TDerivedDisabledSource(std::unique_ptr<TSource> up)
    : TSource(up->Kind()), up_(std::move(up)) {
  // The display format: the alpha rule of the work bitmap is not the
  // up image's to change a second time, and the pixels carry their own
  // fourth byte.
  facts_ = TImageData::Describe(up_->Facts().width, up_->Facts().height, 32);
}

TDerivedDisabledSource::~TDerivedDisabledSource() = default;

const TRowSource& TDerivedDisabledSource::Prepare(const TCellCopy& cell) try {
  const std::int32_t width = facts_.width;
  const std::int32_t height = facts_.height;
  image_ = TImageData::CreateDevice(width, height);
  if (!image_->Empty()) {
    // The copy the up image's own cell gets: at its own size, premultiplied
    // as that cell is.
    const TRowSource& up = up_->Prepare({width, height, cell.premultiply});
    const TCopyTarget target{image_->Row(0), image_->stride, 0, height, 0, width, false};
    StretchCopyRows(target, width, height, Rect(0, 0, width, height), up,
                    Rect(0, 0, up.Width(), up.Height()));
    DrawDerivedDisabled(*image_);
  }
  up_.reset();
  rows_ = std::make_unique<TImageRows>(*image_);
  return *rows_;
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

}  // namespace glyphstrip
