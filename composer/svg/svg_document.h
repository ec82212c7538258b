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

// What a document may make the renderer build, each measured on its worst
// case, so that parsing and drawing one stays within the memory a source
// may cost (its image and 64 MiB) and within about a second: text, as
// librsvg lays it out, costs time and memory by the square of a run's
// length (16384 characters in one run take 4 s and 100 MiB; 4096, 0.3 s and
// 30 MiB), an element about 1.3 KiB, a start tag's attributes by the square
// of their number (half a megabyte of them, 0.7 s), and every element is
// matched against every rule of the style sheets (16384 elements against
// 32 KiB of rules, about 0.6 s). No glyph comes near any of them.
inline constexpr std::size_t kMaxSvgDocumentBytes = std::size_t{512} << 10;
inline constexpr std::uint64_t kMaxSvgElements = 16384;
inline constexpr std::uint64_t kMaxSvgTextCharacters = 4096;
inline constexpr std::uint64_t kMaxSvgStyleCharacters = 32768;
// Filters cost by the area they are drawn over: a pass of a primitive over
// every pixel of the drawing for each element drawn through it (a blur of a
// 2048 × 2048 drawing takes about 0.3 s), however short the text that asks
// for it. The passes the markup may take (FilterPasses) times the drawing's
// pixels stay within this, about 5 s at worst: a glyph's drop shadow at
// 1024 × 1024 takes a few million.
inline constexpr std::uint64_t kMaxSvgFilterWork = std::uint64_t{1} << 26;

// Whether the bytes hold an SVG document: XML (UTF-8 or ASCII, with or
// without a byte-order mark) whose root element is `svg`, gzip-compressed
// or not. Reads only up to the root's start tag, and no further than the
// document bound; bytes that cannot be read or inflated there are not SVG
// (the reader chosen instead reports them).
bool IsSvgDocument(const TSourceBytes& bytes);

struct TSvgDocument {
  std::vector<std::uint8_t> text;
  bool compressed = false;
  std::uint64_t filter_passes = 0;  // FilterPasses of its markup
};

// EOSError (ENOMEM) when drawing the document at width × height would pass
// kMaxSvgFilterWork.
void CheckFilterWork(std::uint64_t filter_passes, std::int32_t width, std::int32_t height);

// The whole document. EReadError when the system fails to read the bytes or
// they end inside their gzip stream; EInvalidGraphic when that stream is
// corrupt or is followed by other bytes; EOSError (ENOMEM) when the text is
// longer than kMaxSvgDocumentBytes, or makes more than kMaxSvgElements
// elements, kMaxSvgTextCharacters characters of text or
// kMaxSvgStyleCharacters of style sheets (svg_markup.h counts them), before
// the renderer sees any of it.
TSvgDocument ReadSvgDocument(const TSourceBytes& bytes);

}  // namespace glyphstrip
