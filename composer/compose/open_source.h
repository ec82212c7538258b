// Opening a source picture of any format the composition reads: the file is
// opened once, its format told by its first bytes, never by its name, and
// the open file handed to that format's reader.
#pragma once

#include <memory>
#include <string>

#include "composer/image/source.h"
#include "composer/io/source_bytes.h"

namespace glyphstrip {

// A PNG by its signature; anything else is read as BMP, whose reader then
// says what is wrong. EFOpenError when the file cannot be opened; what the
// format's reader raises for its headers.
std::unique_ptr<TSource> OpenSource(const std::string& file_name);
// The same for bytes already open or in memory.
std::unique_ptr<TSource> OpenSource(std::unique_ptr<const TSourceBytes> bytes);

}  // namespace glyphstrip
