// Fresh directories and the write seam for tests that touch the disk.
#pragma once

#include <filesystem>
#include <string>

namespace glyphstrip::testkit {

// A fresh directory under the system's temporary directory, removed with
// everything in it at the end of its scope. Its path is canonical, so that
// it matches the full paths the program reports.
class TScratchDir {
 public:
  TScratchDir();
  ~TScratchDir();
  TScratchDir(const TScratchDir&) = delete;
  TScratchDir& operator=(const TScratchDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace glyphstrip::testkit
