// The folder the window works in: the fixed file names are relative to the
// current directory, so choosing a folder means entering it.
#pragma once

#include <optional>
#include <string>

namespace glyphstrip {

// The folder `path` stands for: `path` itself when it is a folder, the folder
// holding it when it is anything else. None when nothing is found at `path`.
std::optional<std::string> FolderOf(const std::string& path);

// Makes `folder` the current directory. EFOpenError, with the folder's full
// path and the system's text, when it cannot be entered.
void EnterFolder(const std::string& folder);

}  // namespace glyphstrip
