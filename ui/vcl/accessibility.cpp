/*
 * Supplies Qt's accessibility layer with interfaces for three control classes, through a factory
 * that picks the role from the object's type.
 */
#include "ui/vcl/accessibility.h"

#include <QAccessibleWidget>

#include "ui/vcl/buttons.h"
#include "ui/vcl/extctrls.h"
#include "ui/vcl/forms.h"

namespace glyphstrip {
namespace {

class TSpeedButtonAccessible : public QAccessibleWidget {
 public:
  explicit TSpeedButtonAccessible(TSpeedButton* button)
      : QAccessibleWidget(button, QAccessible::Button), button_(button) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    // Read at every query, so the answer follows the button while a drag leaves and re-enters it.
    state.pressed = button_->Down();
    return state;
  }

 private:
  TSpeedButton* button_;
};

QAccessibleInterface* RoleFactory(const QString& /*class_name*/, QObject* object) {
  if (auto* button = qobject_cast<TSpeedButton*>(object)) {
    return new TSpeedButtonAccessible(button);
  }
  if (auto* image = qobject_cast<TImage*>(object)) {
    return new QAccessibleWidget(image, QAccessible::Graphic);
  }
  if (auto* form = dynamic_cast<TForm*>(object)) {
    return new QAccessibleWidget(form, QAccessible::Window);
  }
  // Null declines the object, so Qt goes on to its other factories.
  return nullptr;
}

}  // namespace

void InstallAccessibleRoles() {
  // The static's initialiser runs once, so repeated calls do not register the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(RoleFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace glyphstrip
