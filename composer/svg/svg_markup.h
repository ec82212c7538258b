// What an XML document's markup says before any parser reads it: whether its
// root element is an SVG root, and how many elements parsing it would make.
// A plain scan, not a parser: it never checks that the document is
// well-formed (the renderer's parser does), only skips what cannot hold
// elements (comments, CDATA sections, processing instructions, quoted
// attribute values) the way that parser would.
#pragma once

#include <cstdint>
#include <string_view>

namespace glyphstrip {

enum class TRootElement : std::uint8_t {
  kNotMarkup,  // the text does not begin as markup does
  kUnseen,     // markup, but the root's start tag lies past the text's end
  kSvg,        // `svg`, or `PREFIX:svg`
  kOther,
};

// The root element of the document that begins with `text` (UTF-8, after
// any byte-order mark), which may be only its first bytes: the prolog
// (declaration, comments, processing instructions, a document type with its
// internal subset) is skipped up to the first start tag.
TRootElement RootElement(std::string_view text);

// The elements parsing the whole document `text` makes: its start tags and,
// at each reference to one of its own general entities, the elements that
// entity's text makes, nested references included. Saturates at UINT64_MAX
// (a reference cycle counts as that).
std::uint64_t CountElements(std::string_view text);

}  // namespace glyphstrip
