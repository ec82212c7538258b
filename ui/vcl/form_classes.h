// The control classes a form description may name, each with a factory and
// the properties it can be given.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <string_view>

#include "ui/vcl/controls.h"
#include "ui/vcl/events.h"
#include "ui/vcl/form_text.h"

namespace glyphstrip {

struct TReadContext {
  // The form's published method that a handler property names.
  std::function<TNotifyEvent(const TPropertyText&)> handler;
};

using TPropertySetter = std::function<void(TControl&, const TPropertyText&, const TReadContext&)>;

struct TControlClass {
  std::string_view name;
  std::function<TControl*(QWidget* parent)> create;
  std::map<std::string_view, TPropertySetter, std::less<>> properties;
};

// Null for a class that is not registered.
const TControlClass* FindControlClass(std::string_view name);

}  // namespace glyphstrip
