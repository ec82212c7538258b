/*
 * Keeps a bitmap's pixels behind a shared pointer, so that bitmaps can share one image until one
 * of them writes. In-place writers call Detach first, while loading and resizing swap in another
 * image and leave other holders of the old one untouched. The load methods all end in
 * InstallLoaded, which applies the current alpha mode before the swap. Saving hands the image and
 * the alpha mode to the BMP writer.
 */
#include "composer/bitmap/tbitmap.h"

#include <cassert>
#include <cstring>
#include <new>
#include <utility>

#include "composer/base/errors.h"
#include "composer/base/out_of_memory.h"
#include "composer/base/string_table.h"
#include "composer/bmp/bmp_reader.h"
#include "composer/bmp/bmp_writer.h"
#include "composer/image/pixel_convert.h"
#include "composer/image/pixel_ops.h"

namespace glyphstrip {
namespace {

// Steps four bytes a pixel, so callers must first check that the image has alpha bytes; on a
// shallower image it would run past the row.
template <typename PixelOp>
void ForEachPixel(TImageData& image, PixelOp op) {
  for (std::int32_t y = 0; y < image.height; ++y) {
    std::uint8_t* p = image.Row(y);
    for (std::int32_t x = 0; x < image.width; ++x, p += 4) op(p);
  }
}

}  // namespace

// Every operation that can allocate turns a refusal of memory into the
// system's one failure for it (RaiseOutOfMemory), never std::bad_alloc.
TBitmap::TBitmap() try : image_(std::make_shared<TImageData>()) {
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

TBitmap::~TBitmap() = default;

void TBitmap::Detach() try {
  // A pointer handed out by SharedImage counts as a holder too, so its reader keeps the old
  // pixels.
  if (image_.use_count() > 1) image_ = std::make_shared<TImageData>(*image_);
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

void TBitmap::SetAlphaFormat(TAlphaFormat value) {
  if (value == alpha_format_) return;
  // The early return rules out equal modes, so at most one of these flags is true. A change
  // between two modes other than afIgnored sets neither and leaves the pixels alone.
  const bool premultiply = alpha_format_ == afIgnored;
  const bool unpremultiply = value == afIgnored;
  if ((premultiply || unpremultiply) && !image_->Empty() && image_->HasAlphaBytes()) {
    Detach();
    ForEachPixel(*image_, premultiply ? PremultiplyPixel : UnpremultiplyPixel);
  }
  alpha_format_ = value;
}

TColor TBitmap::TransparentColor() const {
  if (transparent_mode_ == tmFixed) return transparent_color_;
  // An empty bitmap has no bottom-left pixel to take a colour from.
  if (image_->Empty()) return clDefault;
  if (image_->bits_per_pixel == 1) return kBitmapColorFlag | clWhite;
  const std::uint32_t bgra = PixelBgra(*image_, 0, image_->height - 1);
  const std::uint32_t b = bgra & 0xFF;
  const std::uint32_t g = (bgra >> 8) & 0xFF;
  const std::uint32_t r = (bgra >> 16) & 0xFF;
  // Swaps the byte order and drops the fourth byte: bgra 0xFF102030 gives r 0x10, g 0x20, b 0x30,
  // hence 0x00302010 plus the flag.
  return kBitmapColorFlag | static_cast<TColor>(r | g << 8 | b << 16);
}

void TBitmap::SetSize(int width, int height) try {
  if (width == Width() && height == Height()) return;
  if (width < 0 || height < 0) throw EInvalidGraphic(std::string(SInvalidBitmap));
  image_ = TImageData::CreateDevice(width, height);
  if (image_->pixels.size() != 0) std::memset(image_->pixels.data(), 0xFF, image_->pixels.size());
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

void TBitmap::LoadFromFile(const std::string& file_name) try {
  // The previous image stays until the new one is complete: a read that
  // fails part-way leaves the bitmap as it was.
  InstallLoaded(ReadBmpFile(file_name));
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

void TBitmap::LoadFromMemory(std::span<const std::uint8_t> bytes) try {
  InstallLoaded(ReadBmp(bytes));
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

// The caller must hand over an image nobody else holds, since premultiplying changes it without a
// Detach.
void TBitmap::LoadFromImage(std::shared_ptr<TImageData> image) try {
  InstallLoaded(std::move(image));
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

void TBitmap::InstallLoaded(std::shared_ptr<TImageData> image) {
  if (!image) image = std::make_shared<TImageData>();
  // A new image is the reader's alone, so it is premultiplied in place.
  if (alpha_format_ == afDefined && image->HasAlphaBytes()) ForEachPixel(*image, PremultiplyPixel);
  image_ = std::move(image);
}

void TBitmap::SaveToFile(const std::string& file_name) const try {
  SaveBmpFile(*image_, alpha_format_, file_name);
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

void TBitmap::SaveToStream(std::ostream& out) const try {
  WriteBmp(*image_, alpha_format_, out);
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

void TBitmap::Assign(const TBitmap& source) {
  if (&source == this) return;
  // Only the pointer is copied; the first writer on either side pays for the pixel copy.
  image_ = source.image_;
  alpha_format_ = source.alpha_format_;
  transparent_color_ = source.transparent_color_;
  transparent_mode_ = source.transparent_mode_;
}

// Fetch the pointer again after an Assign from this bitmap: an older one would write into pixels
// that are now shared.
std::uint8_t* TBitmap::ScanLine(int y) {
  assert(y >= 0 && y < Height());
  Detach();
  return image_->Row(y);
}

void TBitmap::SetImage(std::shared_ptr<TImageData> image) try {
  image_ = image ? std::move(image) : std::make_shared<TImageData>();
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

}  // namespace glyphstrip
