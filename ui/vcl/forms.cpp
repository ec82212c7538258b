#include "ui/vcl/forms.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "ui/vcl/frame_extents.h"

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
  // The native window exists here but is not yet mapped, so placing it now
  // shows it in its place from the start.
  if (!placed_ && position_ != poDesigned) {
    placed_ = true;
    const std::optional<QMargins> expected = ExpectedFrameExtents(*this);
    const QMargins frame = expected.value_or(QMargins());
    const QPoint outer = FirstShowPosition(size().grownBy(frame));
    // The client area's own position, so that nothing depends on how the
    // toolkit would add a frame it does not know yet.
    setGeometry(QRect(outer + QPoint(frame.left(), frame.top()), size()));
    frame_unconfirmed_ = !expected || !frame.isNull();
    if (frame_unconfirmed_ && windowHandle() != nullptr) windowHandle()->installEventFilter(this);
  }
  placed_ = true;
  QWidget::showEvent(event);
}

bool TForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose) ConfirmFrame();
  return QWidget::eventFilter(watched, event);
}

void TForm::moveEvent(QMoveEvent* event) {
  ConfirmFrame();
  QWidget::moveEvent(event);
}

void TForm::resizeEvent(QResizeEvent* event) {
  ConfirmFrame();
  QWidget::resizeEvent(event);
}

void TForm::ConfirmFrame() {
  if (!frame_unconfirmed_ || windowHandle() == nullptr || !windowHandle()->isExposed()) return;
  // The toolkit's frameGeometry() can lag behind a manager that frames the
  // window without saying so; the window system knows the frame at once.
  const std::optional<TShownFrame> frame = ShownFrame(*this);
  if (!frame) return;  // not framed (yet)
  frame_unconfirmed_ = false;
  windowHandle()->removeEventFilter(this);
  const QPoint wanted = FirstShowPosition(frame->outer.size());
  if (frame->outer.topLeft() == wanted) return;
  // Placed by the client area, as at the first showing.
  setGeometry(QRect(wanted + QPoint(frame->margins.left(), frame->margins.top()), size()));
}

void TFormDeleter::operator()(TForm* form) const {
  // The most-derived object's address is where its storage begins.
  void* memory = dynamic_cast<void*>(form);
  form->~TForm();
  ::operator delete(memory);
}

}  // namespace glyphstrip
