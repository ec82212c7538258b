// The text of a form description: nested `object Name: TClass … end` blocks
// holding `Property = value` lines. Parsing only builds the tree; what the
// names mean is the reader's business.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glyphstrip {

struct TPropertyValue {
  enum class Kind { Integer, Identifier, String, Set };
  Kind kind = Kind::Integer;
  std::int64_t integer = 0;
  std::string text;                // identifier or string contents (UTF-8)
  std::vector<std::string> items;  // set members
};

struct TPropertyText {
  std::string name;  // may be dotted: "Font.Height"
  TPropertyValue value;
  int line = 0;
};

struct TObjectText {
  std::string name;
  std::string class_name;
  std::vector<TPropertyText> properties;
  std::vector<TObjectText> children;
  int line = 0;
};

// One top-level object; EReadError naming the line for anything malformed.
TObjectText ParseFormText(std::string_view text);

}  // namespace glyphstrip
