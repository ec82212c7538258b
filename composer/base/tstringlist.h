// The ordered list of names the composer reads; its count is the cell count.
#pragma once

#include <string>
#include <vector>

namespace glyphstrip {

class TStringList {
 public:
  int Add(const std::string& s) {
    items_.push_back(s);
    return static_cast<int>(items_.size()) - 1;
  }
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& Strings(int index) const { return items_.at(static_cast<std::size_t>(index)); }
  const std::string& operator[](int index) const { return Strings(index); }

 private:
  std::vector<std::string> items_;
};

}  // namespace glyphstrip
