#include "ui/vcl/extctrls.h"

#include <QPainter>

#include "ui/glyph/glyph_paint.h"

namespace glyphstrip {

void TPicture::Assign(const TBitmap& source) {
  auto copy = std::make_unique<TBitmap>();
  copy->Assign(source);
  bitmap_ = std::move(copy);
  if (changed_) changed_();
}

TImage::TImage(QWidget* parent)
    : QWidget(parent), TControl(static_cast<QWidget&>(*this)), picture_([this] {
        update();
        emit PictureChanged();
      }) {
  setFocusPolicy(Qt::NoFocus);
}

void TImage::SetCenter(bool value) {
  if (center_ == value) return;
  center_ = value;
  update();
}

void TImage::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintPicture(painter, *this, picture_.Bitmap(), center_);
}

}  // namespace glyphstrip
