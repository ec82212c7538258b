// What an XML document's markup says before any parser reads it: whether its
// root element is an SVG root, and how many elements and how much text
// parsing it would make.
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

struct TMarkupCount {
  // Start tags.
  std::uint64_t elements = 0;
  // Characters other than white space inside `text` elements (CDATA and
  // character references included), which the renderer lays out as text.
  std::uint64_t text_characters = 0;
  // Characters other than white space inside `style` elements, which every
  // element is matched against.
  std::uint64_t style_characters = 0;
  // Filter primitives (`fe…` elements): each a pass over the area an
  // element is filtered in, for every element drawn through its filter.
  std::uint64_t filter_primitives = 0;
  // Elements that may be drawn through a filter: those whose start tag
  // names one (a `filter` attribute or property), and every `use`, which
  // draws another element again.
  std::uint64_t filtered_elements = 0;
  std::uint64_t uses = 0;
  // Whether a style sheet (or an entity's text) names a filter, so that
  // any element may be drawn through one.
  bool filters_in_style = false;
  // What draws content again. A `marker`, `pattern`, `mask`, `clipPath`
  // or `symbol` is drawn for each element that refers to it (a `url(…)` or
  // `href` in its start tag, or any element once a style sheet holds a
  // `url(`), a marker again at each vertex of the paths that name it (the
  // bytes of the start tags naming a marker bound those vertices, all
  // start tags' bytes once a style sheet names one), and nested ones
  // multiply: the depths at which they and `use` elements stand are kept.
  std::uint64_t references = 0;
  std::uint64_t marker_tag_bytes = 0;
  std::uint64_t tag_bytes = 0;
  bool references_in_style = false;
  bool markers_in_style = false;
  // A filtered element or a `use` inside one of those elements (or one of
  // them filtered itself).
  bool filters_in_containers = false;
  std::uint64_t containers = 0;
  std::uint64_t repeat_depths = 0;  // bit d: a `use` or a container at depth d
};

// The passes over a drawing's area that filters may take when the document
// is drawn, counted as if every filtered element went through every
// primitive: how many filtered elements (all of them when a style sheet
// names a filter), again as often as the elements that draw content again
// may draw them, times the primitives. Saturates at UINT64_MAX.
std::uint64_t FilterPasses(const TMarkupCount& count);

// What parsing the whole document `text` makes: its start tags and text
// and, at each reference to one of its own general entities, what that
// entity's text makes, nested references included (all of an entity's
// characters count as text, and as style inside a style element). Each
// count saturates at UINT64_MAX, which a reference cycle counts as.
TMarkupCount CountMarkup(std::string_view text);

}  // namespace glyphstrip
