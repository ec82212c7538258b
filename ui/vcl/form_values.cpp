/*
 * Reads a parsed value out as the type a property needs, checking its kind first because the
 * parser fills only the member that goes with that kind. Nothing is converted between kinds: a
 * mismatch ends in FailProperty, which throws.
 */
#include "ui/vcl/form_values.h"

#include "composer/base/errors.h"

namespace glyphstrip {

void FailProperty(const TPropertyText& property, const std::string& what) {
  throw EReadError("Form description, line " + std::to_string(property.line) + ": property " +
                   property.name + ": " + what);
}

int IntegerValue(const TPropertyText& property) {
  if (property.value.kind != TPropertyValue::Kind::Integer) {
    FailProperty(property, "integer expected");
  }
  // The text reader keeps integers within 32 bits.
  return static_cast<int>(property.value.integer);
}

// Matching is exact, so "true" fails as an invalid value, and 1 fails earlier because it is not a
// name.
bool BooleanValue(const TPropertyText& property) {
  return EnumValue(property, {std::pair{std::string_view("True"), true},
                              std::pair{std::string_view("False"), false}});
}

std::string StringValue(const TPropertyText& property) {
  if (property.value.kind != TPropertyValue::Kind::String) {
    FailProperty(property, "string expected");
  }
  return property.value.text;
}

std::string IdentifierValue(const TPropertyText& property) {
  if (property.value.kind != TPropertyValue::Kind::Identifier) {
    FailProperty(property, "name expected");
  }
  return property.value.text;
}

}  // namespace glyphstrip
