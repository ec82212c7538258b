// The standard controls: a push button and a check box.
#pragma once

#include <QCheckBox>
#include <QPushButton>
#include <string>

#include "ui/vcl/controls.h"
#include "ui/vcl/events.h"

namespace glyphstrip {

class TButton : public QPushButton, public TControl {
 public:
  explicit TButton(QWidget* parent);

  std::string Caption() const { return text().toStdString(); }
  void SetCaption(const std::string& value) { setText(QString::fromStdString(value)); }

  const TNotifyEvent& OnClick() const { return on_click_; }
  void SetOnClick(TNotifyEvent handler) { on_click_ = std::move(handler); }

 private:
  TNotifyEvent on_click_;
};

// OnClick fires once for every change of Checked, whether from code, a
// click or the Space key, after the new value is in place; setting the
// present value fires nothing.
class TCheckBox : public QCheckBox, public TControl {
 public:
  explicit TCheckBox(QWidget* parent);

  std::string Caption() const { return text().toStdString(); }
  void SetCaption(const std::string& value) { setText(QString::fromStdString(value)); }

  bool Checked() const { return isChecked(); }
  void SetChecked(bool value) { setChecked(value); }

  const TNotifyEvent& OnClick() const { return on_click_; }
  void SetOnClick(TNotifyEvent handler) { on_click_ = std::move(handler); }

 private:
  TNotifyEvent on_click_;
};

}  // namespace glyphstrip
