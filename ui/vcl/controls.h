// What every control on a form shares: a name, bounds in the form's client
// area, the enabled state and a place in the tab order.
#pragma once

#include <QWidget>
#include <string>

namespace glyphstrip {

class TControl {
 public:
  explicit TControl(QWidget& widget) : widget_(widget) {}
  virtual ~TControl() = default;
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  QWidget& Widget() const { return widget_; }

  std::string Name() const { return widget_.objectName().toStdString(); }
  void SetName(const std::string& value) { widget_.setObjectName(QString::fromStdString(value)); }

  int Left() const { return widget_.x(); }
  int Top() const { return widget_.y(); }
  int Width() const { return widget_.width(); }
  int Height() const { return widget_.height(); }
  void SetLeft(int value) { widget_.move(value, widget_.y()); }
  void SetTop(int value) { widget_.move(widget_.x(), value); }
  void SetWidth(int value) { widget_.resize(value, widget_.height()); }
  void SetHeight(int value) { widget_.resize(widget_.width(), value); }

  bool Enabled() const { return widget_.isEnabled(); }
  // Qt repaints on a change and does nothing for the present value.
  void SetEnabled(bool value) { widget_.setEnabled(value); }

  // -1 for a control that takes no focus.
  int TabOrder() const { return tab_order_; }
  void SetTabOrder(int value) { tab_order_ = value; }

 private:
  QWidget& widget_;
  int tab_order_ = -1;
};

}  // namespace glyphstrip
