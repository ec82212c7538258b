// The dependency file `compose --depfile` writes, in the form compilers write
// with -MD and Make, Ninja and CMake's DEPFILE read: one rule, the strip
// before a colon, then every source it was made from, each name as the
// command was given it (so relative to the folder the command ran in) with
// spaces, '#' and '$' escaped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace glyphstrip::cli {

// Whether `name` can be written in a dependency file: a line break cannot.
bool DepfileCanName(std::string_view name);

// The rule, "TARGET: SOURCE ...\n"; each source once, in order.
std::string DepfileText(std::string_view target, const std::vector<std::string>& sources);

// Replaces `file` with the rule, as the strip is replaced (atomically).
void WriteDepfile(const std::string& file, std::string_view target,
                  const std::vector<std::string>& sources);

}  // namespace glyphstrip::cli
