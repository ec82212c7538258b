// Property values of a form description turned into the types the
// properties take; a value of the wrong kind raises EReadError naming the
// property and line.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "ui/vcl/form_text.h"

namespace glyphstrip {

[[noreturn]] void FailProperty(const TPropertyText& property, const std::string& what);

int IntegerValue(const TPropertyText& property);
bool BooleanValue(const TPropertyText& property);
std::string StringValue(const TPropertyText& property);
std::string IdentifierValue(const TPropertyText& property);

// One of the named values of an enumeration.
template <class E>
E EnumValue(const TPropertyText& property,
            std::initializer_list<std::pair<std::string_view, E>> names) {
  const std::string name = IdentifierValue(property);
  for (const auto& [text, value] : names) {
    if (text == name) return value;
  }
  FailProperty(property, "invalid value " + name);
}

// A set of named flags.
template <class E>
unsigned SetValue(const TPropertyText& property,
                  std::initializer_list<std::pair<std::string_view, E>> names) {
  if (property.value.kind != TPropertyValue::Kind::Set) FailProperty(property, "set expected");
  unsigned flags = 0;
  for (const std::string& item : property.value.items) {
    bool known = false;
    for (const auto& [text, value] : names) {
      if (text == item) {
        flags |= static_cast<unsigned>(value);
        known = true;
      }
    }
    if (!known) FailProperty(property, "invalid value " + item);
  }
  return flags;
}

}  // namespace glyphstrip
