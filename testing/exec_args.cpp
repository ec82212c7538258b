/*
 * Builds an array of pointers into the caller's own strings, which is why it takes them by
 * non-const reference.
 */
#include "testing/exec_args.h"

namespace glyphstrip::testkit {

std::vector<char*> ExecPointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  pointers.reserve(strings.size() + 1);
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace glyphstrip::testkit
