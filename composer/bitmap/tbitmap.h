// The bitmap object: an image with an alpha mode, a transparent colour and a
// canvas. Pixels are shared copy-on-write between bitmaps that Assign each
// other; a writer detaches first. Memory the system refuses to any operation
// is EOSError (ENOMEM), the failure of the 1 GiB rule.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>

#include "composer/base/graphics_types.h"
#include "composer/bitmap/tcanvas.h"
#include "composer/image/image_data.h"

namespace glyphstrip {

class TBitmap {
 public:
  TBitmap();
  ~TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const { return image_->width; }
  int Height() const { return image_->height; }
  bool Empty() const { return image_->Empty(); }
  TPixelFormat PixelFormat() const { return image_->pixel_format; }

  TAlphaFormat AlphaFormat() const { return alpha_format_; }
  // Premultiplies when leaving afIgnored, un-premultiplies when entering it;
  // pixels change only for a 32-bit image.
  void SetAlphaFormat(TAlphaFormat value);

  // Automatic: the bottom-left pixel as displayed, with kBitmapColorFlag
  // ($02FFFFFF for a 1-bit image); a fixed colour when one was set.
  TColor TransparentColor() const;
  TTransparentMode TransparentMode() const { return transparent_mode_; }

  // Nothing when the size is unchanged; otherwise a new white image of that
  // size in the display format. The alpha mode is kept and not applied.
  void SetSize(int width, int height);

  // Replaces the image with the file's; the alpha mode and transparent colour
  // stay. A 32-bit image loaded while afDefined is premultiplied at once. On
  // failure the previous image stays.
  void LoadFromFile(const std::string& file_name);
  void LoadFromMemory(std::span<const std::uint8_t> bytes);
  // Installs an image another reader decoded, as LoadFromFile installs a
  // file's: the alpha mode stays and a 32-bit image is premultiplied at once
  // while afDefined.
  void LoadFromImage(std::shared_ptr<TImageData> image);

  // Writes the image as a BMP file, replacing `file_name` atomically.
  void SaveToFile(const std::string& file_name) const;
  // The same bytes to a stream; EWriteError when the stream fails.
  void SaveToStream(std::ostream& out) const;

  // Shares the source's pixels and takes its alpha mode and transparent
  // colour and mode.
  void Assign(const TBitmap& source);

  TCanvas& Canvas() { return canvas_; }

  const TImageData& Image() const { return *image_; }
  std::shared_ptr<const TImageData> SharedImage() const { return image_; }
  // Row y from the top, as displayed. The writable form detaches first.
  std::uint8_t* ScanLine(int y);
  const std::uint8_t* ScanLine(int y) const { return image_->Row(y); }

  // Installs an image directly (readers, tests); the alpha mode is kept and
  // the image's pixels are taken as they are.
  void SetImage(std::shared_ptr<TImageData> image);

 private:
  // The canvas draws into its own bitmap's image and reads its source's.
  friend class TCanvas;

  void Detach();
  void InstallLoaded(std::shared_ptr<TImageData> image);

  std::shared_ptr<TImageData> image_;
  TAlphaFormat alpha_format_ = afIgnored;
  TColor transparent_color_ = clDefault;
  TTransparentMode transparent_mode_ = tmAuto;
  TCanvas canvas_{*this};
};

}  // namespace glyphstrip
