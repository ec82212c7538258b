// English texts for the string table's messages. The window always shows the
// Japanese texts; glyphstrip-cli shows these outside a Japanese locale.
#pragma once

#include <string>
#include <string_view>

#include "composer/base/string_table.h"

namespace glyphstrip {

struct TEnglishText {
  std::string_view japanese;  // the string table's text, with its "%s" and "%d"
  std::string_view english;   // the same arguments, in the same order
};

inline constexpr TEnglishText kEnglishTexts[] = {
    {SFOpenErrorEx, "cannot open file %s: %s"},
    {SFCreateErrorEx, "cannot create file %s: %s"},
    {SReadError, "read error: the file ends early"},
    {SWriteError, "write error: not everything could be written"},
    {SInvalidBitmap, "not a valid bitmap image"},
    {SOSError, "system error %d: %s"},
    {SNoCanvasHandle, "cannot draw on the canvas"},
};

// The English text of a message the string table made, its arguments taken
// back out of it; any other message comes back as it is.
std::string EnglishMessage(std::string_view message);

}  // namespace glyphstrip
