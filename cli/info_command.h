// `glyphstrip-cli info`: what each BMP or PNG file holds, one line a file.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace glyphstrip::cli {

enum class TInfoFormat { kHuman, kJson };

// Loads each file into a fresh bitmap and reports it on `out`. A file that
// fails is reported (on `err` as its display text, or on `out` as a JSON
// error object) and the others still are. Returns 1 when any file failed,
// else 0. Raises EAbort as it comes, and EWriteError when `out` fails.
int RunInfo(const std::vector<std::string>& files, TInfoFormat format, std::ostream& out,
            std::ostream& err);

}  // namespace glyphstrip::cli
