#include "ui/vcl/forms.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace glyphstrip {

TForm::TForm() : QWidget(nullptr) {
  SetBorderIcons(border_icons_);
}

void TForm::SetBorderIcons(TBorderIcons value) {
  border_icons_ = value;
  // A caption always; the close box and the system menu come with
  // biSystemMenu, the other boxes only with their own flags.
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (value & biSystemMenu) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (value & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
  if (value & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
  const bool visible = isVisible();
  setWindowFlags(flags);
  if (visible) show();
}

void TForm::UseButtonFaceBackground() {
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
}

QPoint TForm::FirstShowPosition(QSize outer_size) const {
  if (position_ == poDesigned) return pos();
  // The one form that is ever centred here is the main form, which
  // poMainFormCenter centres on the primary screen like poScreenCenter.
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return pos();
  const QRect monitor = screen->geometry();
  const QRect desktop = screen->virtualGeometry();
  // Full monitor size (panels not subtracted); `/` truncates toward zero as
  // the placement rule asks when the window is larger than the monitor.
  const int left = monitor.left() + (monitor.width() - outer_size.width()) / 2;
  const int top = monitor.top() + (monitor.height() - outer_size.height()) / 2;
  return {std::max(left, desktop.left()), std::max(top, desktop.top())};
}

void TForm::showEvent(QShowEvent* event) {
  if (!placed_) {
    placed_ = true;
    // The frame is known once the native window exists; without a window
    // manager (or before it reparents) the outer size is the client size.
    move(FirstShowPosition(frameGeometry().size()));
  }
  QWidget::showEvent(event);
}

void TFormDeleter::operator()(TForm* form) const {
  // The most-derived object's address is where its storage begins.
  void* memory = dynamic_cast<void*>(form);
  form->~TForm();
  ::operator delete(memory);
}

}  // namespace glyphstrip
