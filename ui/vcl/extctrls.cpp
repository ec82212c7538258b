/*
 * Keeps two bitmaps for an image, the picture and its @2x strip, and paints the one that suits the
 * device pixel ratio; a change to either calls back to repaint.
 */
#include "ui/vcl/extctrls.h"

#include <QPainter>

#include "ui/glyph/density.h"
#include "ui/glyph/glyph_paint.h"

namespace glyphstrip {

void TPicture::Assign(const TBitmap& source) {
  // The copy is complete before the old bitmap goes, so a picture may be assigned its own bitmap.
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(source);
  bitmap_ = std::move(copy);
  if (changed_) changed_();
}

void TPicture::Clear() {
  if (!bitmap_) return;
  bitmap_.reset();
  if (changed_) changed_();
}

// Only the picture announces a change with PictureChanged; the @2x strip just repaints.
TImage::TImage(QWidget* parent)
    : QWidget(parent),
      TControl(static_cast<QWidget&>(*this)),
      picture_([this] {
        update();
        emit PictureChanged();
      }),
      picture2x_([this] { update(); }) {
  setFocusPolicy(Qt::NoFocus);
}

void TImage::SetCenter(bool value) {
  if (center_ == value) return;
  center_ = value;
  update();
}

void TImage::SetPicture2x(const TBitmap* source) {
  if (source == nullptr) {
    picture2x_.Clear();
  } else {
    picture2x_.Assign(*source);
  }
}

void TImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const double ratio = devicePixelRatioF();
  if (picture2x_.Bitmap() != nullptr && Shows2x(ratio)) {
    PaintPicture(painter, *this, picture2x_.Bitmap(), center_, ratio);
  } else {
    PaintPicture(painter, *this, picture_.Bitmap(), center_);
  }
}

}  // namespace glyphstrip
