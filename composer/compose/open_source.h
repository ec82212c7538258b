// Opening a source picture of any format the composition reads: the file is
// opened once, its format told by its first bytes, never by its name, and
// the open file handed to that format's reader.
#pragma once

#include <memory>
#include <string>

#include "composer/image/source.h"
#include "composer/io/source_bytes.h"

namespace glyphstrip {

// A PNG by its signature, an SVG by its markup (XML whose root element is
// `svg`, gzip-compressed or not: svg/svg_document.h); anything else is read
// as BMP, whose reader then says what is wrong. EFOpenError when the file cannot be opened; what
// the format's reader raises for its headers. `density` is the set's: 1, or N for art drawn for N
// device pixels a pixel (`@Nx`); a source whose pixels are made rather than stored takes it into
// its size.
std::unique_ptr<TSource> OpenSource(const std::string& file_name, int density = 1);
// The same for bytes already open or in memory.
std::unique_ptr<TSource> OpenSource(std::unique_ptr<const TSourceBytes> bytes, int density = 1);

}  // namespace glyphstrip
