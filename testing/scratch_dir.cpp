/*
 * Ties a directory on disk to an object's lifetime.
 */
#include "testing/scratch_dir.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace glyphstrip::testkit {

TScratchDir::TScratchDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "glyphstrip-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  }
  // canonical needs an existing path, so it follows mkdtemp, which replaced the Xs in pattern.
  path_ = std::filesystem::canonical(pattern);
}

TScratchDir::~TScratchDir() {
  // With an error_code a failed removal is ignored instead of thrown from the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace glyphstrip::testkit
