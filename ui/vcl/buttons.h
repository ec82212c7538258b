// The glyph buttons: a push button with a bitmap (TBitBtn) and a speed button
// (TSpeedButton). Each holds a multi-cell glyph and shows the cell of its
// state; the cell logic lives in TButtonGlyph, the drawing in the painter.
#pragma once

#include <QPushButton>
#include <QWidget>
#include <optional>
#include <string>
#include <utility>

#include "ui/glyph/button_glyph.h"
#include "ui/glyph/glyph_paint.h"
#include "ui/vcl/controls.h"
#include "ui/vcl/events.h"

namespace glyphstrip {

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class TGlyphProperty;

// The glyph and its cell count, shared by both buttons.
class TGlyphButton {
 public:
  virtual ~TGlyphButton() = default;

  int NumGlyphs() const { return glyph_.NumGlyphs(); }
  // The present count, or 0, changes nothing; a change repaints.
  void SetNumGlyphs(int value) {
    if (glyph2x_) glyph2x_->SetNumGlyphs(value);
    if (glyph_.SetNumGlyphs(value)) GlyphStateChanged(TGlyphChange::kCount);
  }

  TGlyphProperty Glyph();
  const TButtonGlyph& ButtonGlyph() const { return glyph_; }

  // The strip of @2x art, painted in place of Glyph() one of its pixels to
  // a device pixel wherever the button is painted at a device pixel ratio
  // of 2 or more; null for none, and Glyph() is shown at every ratio. The
  // button keeps its own copy, cut into as many cells as Glyph(), and
  // repaints; the present none changes nothing.
  void SetGlyph2x(const TBitmap* source);
  // Null while there is none.
  const TButtonGlyph* ButtonGlyph2x() const { return glyph2x_ ? &*glyph2x_ : nullptr; }

  // With the empty captions used here the cell is centred for every layout.
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout value) { layout_ = value; }

  // What the painter is asked to draw now.
  virtual TButtonLook Look() const = 0;

 protected:
  enum class TGlyphChange { kCount, kGlyph, kGlyph2x };

  TGlyphButton() = default;
  // The count or a glyph changed; the button repaints.
  virtual void GlyphStateChanged(TGlyphChange change) = 0;
  // The glyph painted at `device_pixel_ratio`, and its density there: how
  // many of its pixels go to a logical pixel.
  std::pair<TButtonGlyph*, double> ShownGlyph(double device_pixel_ratio);

 private:
  friend class TGlyphProperty;
  TButtonGlyph glyph_;
  std::optional<TButtonGlyph> glyph2x_;
  TButtonLayout layout_ = blGlyphLeft;
};

// `Button->Glyph().Assign(bitmap)`: the button takes its own copy and
// repaints; the cell count stays as it was set.
class TGlyphProperty {
 public:
  explicit TGlyphProperty(TGlyphButton& button) : button_(button) {}
  void Assign(const TBitmap& source) {
    button_.glyph_.AssignGlyph(source);
    button_.GlyphStateChanged(TGlyphButton::TGlyphChange::kGlyph);
  }
  const TBitmap& Bitmap() const { return button_.glyph_.Glyph(); }

 private:
  TGlyphButton& button_;
};

inline TGlyphProperty TGlyphButton::Glyph() {
  return TGlyphProperty(*this);
}

// What both button widgets share: the control, the glyph, and the paint and
// notify code. `Derived` declares the two signals; `QtWidget` is the Qt widget
// it is made from.
template <class Derived, class QtWidget>
class TGlyphButtonControl : public QtWidget, public TControl, public TGlyphButton {
 protected:
  explicit TGlyphButtonControl(QWidget* parent);
  void paintEvent(QPaintEvent* event) override;
  void GlyphStateChanged(TGlyphChange change) override;
};

class TBitBtn : public TGlyphButtonControl<TBitBtn, QPushButton> {
  Q_OBJECT

 public:
  explicit TBitBtn(QWidget* parent);

  std::string Caption() const { return text().toStdString(); }
  void SetCaption(const std::string& value) { setText(QString::fromStdString(value)); }

  // Qt double-buffers every widget; the flags are recorded.
  bool DoubleBuffered() const { return double_buffered_; }
  void SetDoubleBuffered(bool value) { double_buffered_ = value; }
  bool ParentDoubleBuffered() const { return parent_double_buffered_; }
  void SetParentDoubleBuffered(bool value) { parent_double_buffered_ = value; }

  const TNotifyEvent& OnClick() const { return on_click_; }
  void SetOnClick(TNotifyEvent handler) { on_click_ = std::move(handler); }

  // bsDisabled while disabled, else bsDown while Qt reports it pushed (mouse
  // held inside, or Space held while focused), else bsUp.
  TButtonLook Look() const override;

 signals:
  void NumGlyphsChanged();
  void GlyphChanged();

 private:
  bool double_buffered_ = false;
  bool parent_double_buffered_ = true;
  TNotifyEvent on_click_;
};

// A button that takes no focus: down while the left button, pressed on it,
// is held with the pointer inside; it clicks only on release inside. With
// GroupIndex 0 it never latches.
class TSpeedButton : public TGlyphButtonControl<TSpeedButton, QWidget> {
  Q_OBJECT

 public:
  explicit TSpeedButton(QWidget* parent);

  std::string Caption() const { return caption_; }
  void SetCaption(const std::string& value) {
    caption_ = value;
    update();
  }

  bool Transparent() const { return true; }
  bool Flat() const { return false; }
  int GroupIndex() const { return 0; }
  bool AllowAllUp() const { return false; }
  // While a left press on it is held with the pointer inside.
  bool Down() const { return down_; }

  const TNotifyEvent& OnClick() const { return on_click_; }
  void SetOnClick(TNotifyEvent handler) { on_click_ = std::move(handler); }

  TButtonLook Look() const override;

 signals:
  void Click();
  void NumGlyphsChanged();
  void GlyphChanged();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The bottom edge row counts as inside; the right edge column does not.
  bool Inside(const QPointF& position) const;
  void SetDown(bool value);

  std::string caption_;
  bool tracking_ = false;  // a left press began on the button and is held
  bool down_ = false;
  TNotifyEvent on_click_;
};

}  // namespace glyphstrip
