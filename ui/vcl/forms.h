// The form: a top-level window whose controls come from its description.
#pragma once

#include <QFont>
#include <QWidget>
#include <memory>
#include <new>
#include <string>

#include "ui/vcl/events.h"

class QMoveEvent;
class QResizeEvent;

namespace glyphstrip {

enum TPosition { poDesigned, poScreenCenter, poMainFormCenter };

// BorderIcons, as a set of flags.
enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;

class TForm : public QWidget {
 public:
  TForm();

  std::string Caption() const { return windowTitle().toStdString(); }
  void SetCaption(const std::string& value) { setWindowTitle(QString::fromStdString(value)); }

  int ClientWidth() const { return width(); }
  int ClientHeight() const { return height(); }
  void SetClientWidth(int value) { resize(value, height()); }
  void SetClientHeight(int value) { resize(width(), value); }

  int Left() const { return pos().x(); }
  int Top() const { return pos().y(); }
  void SetLeft(int value) { move(value, pos().y()); }
  void SetTop(int value) { move(pos().x(), value); }

  TPosition Position() const { return position_; }
  void SetPosition(TPosition value) { position_ = value; }

  TBorderIcons BorderIcons() const { return border_icons_; }
  void SetBorderIcons(TBorderIcons value);

  // Colour = clBtnFace: the background follows the palette's button colour.
  void UseButtonFaceBackground();

  bool HorzScrollBarVisible() const { return horz_scroll_bar_visible_; }
  bool VertScrollBarVisible() const { return vert_scroll_bar_visible_; }
  // A form here is a plain widget and never scrolls; the flags are recorded.
  void SetHorzScrollBarVisible(bool value) { horz_scroll_bar_visible_ = value; }
  void SetVertScrollBarVisible(bool value) { vert_scroll_bar_visible_ = value; }

  // Sizes are logical pixels and Qt keeps them so on every screen: nothing
  // is rescaled, whatever these say.
  bool Scaled() const { return scaled_; }
  void SetScaled(bool value) { scaled_ = value; }
  int PixelsPerInch() const { return pixels_per_inch_; }
  void SetPixelsPerInch(int value) { pixels_per_inch_ = value; }
  int TextHeight() const { return text_height_; }
  void SetTextHeight(int value) { text_height_ = value; }
  // OnCreate always follows the constructor; the flag is recorded.
  bool OldCreateOrder() const { return old_create_order_; }
  void SetOldCreateOrder(bool value) { old_create_order_ = value; }

  const TNotifyEvent& OnCreate() const { return on_create_; }
  void SetOnCreate(TNotifyEvent handler) { on_create_ = std::move(handler); }

  // Runs OnCreate through the exception wrapper; construction goes on
  // whatever it raises.
  void DoCreate() { CallEvent(on_create_, this); }

  // The top-left corner that Position asks for at the first showing, for an
  // outer window size; the stored Left and Top for poDesigned.
  QPoint FirstShowPosition(QSize outer_size) const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Centres again, once, when the frame the window manager gave differs from
  // the one the first placement assumed.
  void ConfirmFrame();

  TPosition position_ = poDesigned;
  TBorderIcons border_icons_ = biSystemMenu | biMinimize | biMaximize;
  bool horz_scroll_bar_visible_ = true;
  bool vert_scroll_bar_visible_ = true;
  bool scaled_ = true;
  int pixels_per_inch_ = 96;
  int text_height_ = 13;
  bool old_create_order_ = false;
  bool placed_ = false;
  // Placed for a frame guessed before the window manager had framed it.
  bool frame_unconfirmed_ = false;
  TNotifyEvent on_create_;
};

// Forms are made in raw storage so that the caller's reference can be set
// before the constructor runs; this frees them to match.
struct TFormDeleter {
  void operator()(TForm* form) const;
};
using TFormPtr = std::unique_ptr<TForm, TFormDeleter>;

template <class T>
std::unique_ptr<T, TFormDeleter> NewForm(T*& reference) {
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  void* memory = ::operator new(sizeof(T));
  reference = static_cast<T*>(memory);
  T* form = nullptr;
  try {
    form = ::new (memory) T();
  } catch (...) {
    reference = nullptr;
    ::operator delete(memory);
    throw;
  }
  std::unique_ptr<T, TFormDeleter> owned(form);
  form->DoCreate();
  return owned;
}

}  // namespace glyphstrip
