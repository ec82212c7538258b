// The image control and its picture.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "composer/bitmap/tbitmap.h"
#include "ui/vcl/controls.h"

namespace glyphstrip {

// The picture an image control shows: its own copy of a bitmap (pixels
// shared with the source until either changes), or nothing.
class TPicture {
 public:
  explicit TPicture(std::function<void()> changed) : changed_(std::move(changed)) {}

  void Assign(const TBitmap& source);
  // No picture from now on; nothing changes when there is none.
  void Clear();
  // Null while there is no picture.
  const TBitmap* Bitmap() const { return bitmap_.get(); }

 private:
  std::unique_ptr<TBitmap> bitmap_;
  std::function<void()> changed_;
};

class TImage : public QWidget, public TControl {
  Q_OBJECT

 public:
  explicit TImage(QWidget* parent);

  TPicture& Picture() { return picture_; }
  const TPicture& Picture() const { return picture_; }

  // The strip of @2x art, drawn in place of the picture one of its pixels
  // to a device pixel wherever the image is painted at a device pixel
  // ratio of 2 or more, by the same rules; null for none, and the picture
  // is drawn at every ratio. The image keeps its own copy and repaints.
  void SetPicture2x(const TBitmap* source);
  // Null while there is none.
  const TBitmap* Picture2x() const { return picture2x_.Bitmap(); }

  bool Center() const { return center_; }
  void SetCenter(bool value);

  // The picture is always drawn at its natural size, opaque or blended by
  // its own alpha.
  bool Stretch() const { return false; }
  bool Proportional() const { return false; }
  bool Transparent() const { return false; }
  bool AutoSize() const { return false; }

 signals:
  void PictureChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TPicture picture_;
  TPicture picture2x_;
  bool center_ = false;
};

}  // namespace glyphstrip
