// What exec and posix_spawn take for a program's arguments or environment.
#pragma once

#include <string>
#include <vector>

namespace glyphstrip::testkit {

// Pointers to each string's characters and a null pointer after the last;
// valid as long as `strings` is unchanged.
std::vector<char*> ExecPointers(std::vector<std::string>& strings);

}  // namespace glyphstrip::testkit
