// Names in messages. A name that holds a control character (a newline, say,
// or a C1 control such as U+009B, a terminal's CSI) is quoted as GNU tools
// quote it for a shell, 'set'$'\n''name', so that one line is always one
// message and the name can be told exactly; any other name is shown as it
// is.
#pragma once

#include <string>
#include <string_view>

namespace glyphstrip::cli {

bool HoldsControlCharacters(std::string_view name);
std::string QuotedName(std::string_view name);
// `text` with every occurrence of `name` quoted, when it needs quoting.
std::string WithNameQuoted(std::string text, std::string_view name);

}  // namespace glyphstrip::cli
