// `glyphstrip-cli compose`: the window button's composition, without a window.
#pragma once

#include <string>
#include <vector>

#include "cli/strip_format.h"

namespace glyphstrip::cli {

// Composes `files` (the four state images of the current directory when
// empty; BMP or PNG, each told by its first bytes) into a strip and saves it
// as `output` in `format`. Raises what the composer and the save raise.
void RunCompose(const std::vector<std::string>& files, const std::string& output,
                TStripFormat format = TStripFormat::kBmp);

}  // namespace glyphstrip::cli
