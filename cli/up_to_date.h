// Make's rule for whether a strip needs composing again: it is up to date
// when it exists and is newer than each of its sources. Times are compared
// to the nanosecond as the file system keeps them; a source as new as the
// strip counts as newer, since it may have been written after the strip
// within the file system's resolution. Links are followed, as a build tool
// follows them.
#pragma once

#include <fcntl.h>

#include <string>
#include <vector>

namespace glyphstrip::cli {

// The strip `strip` in the folder `strip_folder` (a descriptor, or
// AT_FDCWD), its sources in `sources_folder`. False too when the strip or a
// source cannot be looked at (composing then says why).
bool StripUpToDate(int strip_folder, const std::string& strip, int sources_folder,
                   const std::vector<std::string>& sources);

}  // namespace glyphstrip::cli
