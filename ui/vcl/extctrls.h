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
  bool center_ = false;
};

}  // namespace glyphstrip
