// Builds a form from its description: creates each control by class name in
// the order written, sets its stored properties, and binds fields and event
// handlers to the form class's published members by name.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/vcl/controls.h"
#include "ui/vcl/events.h"
#include "ui/vcl/forms.h"

namespace glyphstrip {

// What a form class lets its description name.
struct TPublished {
  struct Field {
    std::string_view name;
    // False when the control is not of the field's class.
    std::function<bool(TForm&, TControl&)> bind;
  };
  struct Method {
    std::string_view name;
    std::function<void(TForm&, TObject*)> call;
  };
  std::string_view class_name;
  std::vector<Field> fields;
  std::vector<Method> methods;
};

template <class Form, class Control>
TPublished::Field PublishedField(std::string_view name, Control* Form::*member) {
  return {name, [member](TForm& form, TControl& control) {
            auto* typed = dynamic_cast<Control*>(&control);
            if (typed == nullptr) return false;
            static_cast<Form&>(form).*member = typed;
            return true;
          }};
}

template <class Form>
TPublished::Method PublishedMethod(std::string_view name, void (Form::*method)(TObject*)) {
  return {name,
          [method](TForm& form, TObject* sender) { (static_cast<Form&>(form).*method)(sender); }};
}

// Reads the description in `text` into `form`. Anything it cannot honour
// (malformed text, an unknown class, property, value or handler, a published
// field left unbound) raises EReadError naming it.
void ReadForm(TForm& form, const TPublished& published, std::string_view text);

// The same from a Qt resource path (":/…").
void ReadFormResource(TForm& form, const TPublished& published, const QString& resource);

}  // namespace glyphstrip
