// Just enough JSON for one flat object a line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace glyphstrip::cli {

// `text` as a quoted JSON string. Valid UTF-8 passes through; quote and
// backslash are escaped, control characters become \u00XX, and each byte
// that is not part of a valid UTF-8 sequence becomes \ufffd, so the output is
// always valid UTF-8 JSON whatever bytes a file name holds.
std::string JsonString(std::string_view text);

// Builds {"key":value,...} in the order the members are added.
class TJsonObject {
 public:
  TJsonObject& String(std::string_view key, std::string_view value);
  TJsonObject& Number(std::string_view key, std::int64_t value);
  TJsonObject& Bool(std::string_view key, bool value);
  std::string Text() const { return text_ + "}"; }

 private:
  void Key(std::string_view key);

  std::string text_ = "{";
};

}  // namespace glyphstrip::cli
