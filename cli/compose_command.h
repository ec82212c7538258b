// `glyphstrip-cli compose`: the window button's composition, without a window.
#pragma once

#include <string>
#include <vector>

namespace glyphstrip::cli {

// Composes `files` (the four state images of the current directory when
// empty) into a strip and saves it as `output`. Raises what the composer and
// the save raise.
void RunCompose(const std::vector<std::string>& files, const std::string& output);

}  // namespace glyphstrip::cli
