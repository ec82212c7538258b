// The text of an SVG source: the file's bytes as they are, or what they
// inflate to when they are gzip-compressed (.svgz), read whole into memory
// but never past the bounds below, which keep what a hostile document can
// make the renderer hold within the memory a source may cost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "composer/io/source_bytes.h"

namespace glyphstrip {

// The renderer's tree takes about 1.3 KiB an element and a few times its
// text's bytes beside them; no glyph comes near either bound.
inline constexpr std::size_t kMaxSvgDocumentBytes = std::size_t{4} << 20;
inline constexpr std::uint64_t kMaxSvgElements = 32768;

// Whether the bytes hold an SVG document: XML (UTF-8 or ASCII, with or
// without a byte-order mark) whose root element is `svg`, gzip-compressed
// or not. Reads only up to the root's start tag, and no further than the
// document bound; bytes that cannot be read or inflated there are not SVG
// (the reader chosen instead reports them).
bool IsSvgDocument(const TSourceBytes& bytes);

struct TSvgDocument {
  std::vector<std::uint8_t> text;
  bool compressed = false;
};

// The whole document. EReadError when the system fails to read the bytes or
// they end inside their gzip stream; EInvalidGraphic when that stream is
// corrupt or is followed by other bytes; EOSError (ENOMEM) when the text is
// longer than kMaxSvgDocumentBytes or makes more than kMaxSvgElements
// elements (svg_markup.h counts them), before the renderer sees any of it.
TSvgDocument ReadSvgDocument(const TSourceBytes& bytes);

}  // namespace glyphstrip
