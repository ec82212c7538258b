/*
 * Builds the ENOMEM failure through OSErrorMessage, so its text matches other system errors.
 */
#include "composer/base/out_of_memory.h"

#include <cerrno>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"

namespace glyphstrip {

void RaiseOutOfMemory() {
  throw EOSError(OSErrorMessage(ENOMEM), ENOMEM);
}

}  // namespace glyphstrip
