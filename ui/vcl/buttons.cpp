/*
 * Implements the two glyph buttons on a shared template that paints them and reports glyph
 * changes. A paint asks ShownGlyph for the strip and its density and Look for the current state,
 * then hands both to PaintGlyphButton. TBitBtn takes its pressed state and clicks from
 * QPushButton, whereas TSpeedButton is a bare QWidget that works them out from mouse events with
 * tracking_ and down_.
 */
#include "ui/vcl/buttons.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "ui/glyph/density.h"

namespace glyphstrip {

void TGlyphButton::SetGlyph2x(const TBitmap* source) {
  if (source == nullptr) {
    if (!glyph2x_) return;
    glyph2x_.reset();
  } else {
    // A new @2x glyph starts with the 1x glyph's cell count, set before the image is assigned; an
    // existing one keeps the count it has.
    if (!glyph2x_) glyph2x_.emplace().SetNumGlyphs(glyph_.NumGlyphs());
    glyph2x_->AssignGlyph(*source);
  }
  GlyphStateChanged(TGlyphChange::kGlyph2x);
}

std::pair<TButtonGlyph*, double> TGlyphButton::ShownGlyph(double device_pixel_ratio) {
  // At a ratio of 1.5 the 1x strip is returned with density 1; at 2.5 the @2x strip comes with
  // 2.5, not 2.
  if (glyph2x_ && Shows2x(device_pixel_ratio)) return {&*glyph2x_, device_pixel_ratio};
  return {&glyph_, 1};
}

template <class Derived, class QtWidget>
TGlyphButtonControl<Derived, QtWidget>::TGlyphButtonControl(QWidget* parent)
    : QtWidget(parent), TControl(static_cast<QWidget&>(*this)) {}

template <class Derived, class QtWidget>
void TGlyphButtonControl<Derived, QtWidget>::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const auto [glyph, density] = ShownGlyph(this->devicePixelRatioF());
  PaintGlyphButton(painter, *this, *glyph, this->Look(), density);
}

// Every change repaints, but kGlyph2x emits no signal.
template <class Derived, class QtWidget>
void TGlyphButtonControl<Derived, QtWidget>::GlyphStateChanged(TGlyphChange change) {
  this->update();
  Derived& button = static_cast<Derived&>(*this);
  if (change == TGlyphChange::kGlyph) emit button.GlyphChanged();
  if (change == TGlyphChange::kCount) emit button.NumGlyphsChanged();
}

// The template's members are defined in this source file, so each button class needs its
// instantiation here.
template class TGlyphButtonControl<TBitBtn, QPushButton>;
template class TGlyphButtonControl<TSpeedButton, QWidget>;

TBitBtn::TBitBtn(QWidget* parent) : TGlyphButtonControl(parent) {
  setAttribute(Qt::WA_Hover);
  connect(this, &QPushButton::clicked, this, [this] { CallEvent(on_click_, this); });
}

TButtonLook TBitBtn::Look() const {
  TButtonLook look;
  look.speed_button = false;
  look.state = !isEnabled() ? bsDisabled : isDown() ? bsDown : bsUp;
  look.hot = underMouse();
  look.focused_default = hasFocus();
  return look;
}

TSpeedButton::TSpeedButton(QWidget* parent) : TGlyphButtonControl(parent) {
  setFocusPolicy(Qt::NoFocus);
  // Hover makes Qt repaint on enter and leave, which keeps the underMouse() result in Look up to
  // date on screen.
  setAttribute(Qt::WA_Hover);
}

TButtonLook TSpeedButton::Look() const {
  TButtonLook look;
  look.speed_button = true;
  look.state = !isEnabled() ? bsDisabled : down_ ? bsDown : bsUp;
  look.hot = underMouse();
  look.focused_default = false;
  return look;
}

bool TSpeedButton::Inside(const QPointF& position) const {
  // Floor, unlike truncation, keeps -0.5 outside: it becomes -1 rather than 0.
  const double x = std::floor(position.x());
  const double y = std::floor(position.y());
  return x >= 0 && x < width() && y >= 0 && y <= height();
}

void TSpeedButton::SetDown(bool value) {
  if (down_ == value) return;
  down_ = value;
  update();
}

void TSpeedButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  tracking_ = true;
  SetDown(true);
}

void TSpeedButton::mouseMoveEvent(QMouseEvent* event) {
  // Dragging out raises the button and dragging back lowers it again, because tracking_ holds
  // until the release.
  if (tracking_) SetDown(Inside(event->position()));
}

void TSpeedButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !tracking_) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  tracking_ = false;
  // The release position decides the click, and the button is raised first, so handlers already
  // see it up.
  const bool inside = Inside(event->position());
  SetDown(false);
  if (inside) {
    emit Click();
    CallEvent(on_click_, this);
  }
}

void TSpeedButton::changeEvent(QEvent* event) {
  // Disabling mid-press ends the press: Qt sends a disabled widget no release.
  if (event->type() == QEvent::EnabledChange && !isEnabled()) {
    tracking_ = false;
    // Set directly, without SetDown; the base handler called below repaints for the enabled
    // change.
    down_ = false;
  }
  QWidget::changeEvent(event);
}

}  // namespace glyphstrip
