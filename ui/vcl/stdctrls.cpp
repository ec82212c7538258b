#include "ui/vcl/stdctrls.h"

namespace glyphstrip {

TButton::TButton(QWidget* parent) : QPushButton(parent), TControl(static_cast<QWidget&>(*this)) {
  connect(this, &QPushButton::clicked, this, [this] { CallEvent(on_click_, this); });
}

TCheckBox::TCheckBox(QWidget* parent) : QCheckBox(parent), TControl(static_cast<QWidget&>(*this)) {
  // `toggled` is the one signal raised exactly once per change from every
  // source; `clicked` would miss changes from code and `stateChanged`
  // would add nothing.
  connect(this, &QCheckBox::toggled, this, [this] { CallEvent(on_click_, this); });
}

}  // namespace glyphstrip
