// The markup scan that tells an SVG document by its root element and counts
// the elements a parse would make, entities included.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "composer/svg/svg_markup.h"

namespace glyphstrip {
namespace {

// One beginning of a file and what the scan should make of it. A text may stop anywhere, as a
// first block read from a file would, so the cases separate an answer that more bytes could still
// change (kUnseen) from one they could not (kOther, kNotMarkup).
struct TRootCase {
  const char* name;
  // Built from a C string, so it ends at the first NUL: the BMP case reaches the scan as four
  // bytes, not six.
  std::string text;
  TRootElement root;
};

// The prolog cases hide decoys that a plain search for a tag or a closing bracket would trip on:
// <html> within a comment and an entity value, "] >" within a comment, and a quoted '>' in an
// attribute list. A name cut off at "<sv" stays kUnseen because the next byte may complete it,
// while "<svgx>" is complete and differs.
TEST(SvgMarkupTest, RootElementPastTheProlog) {
  const TRootCase cases[] = {
      {"bare", "<svg/>", TRootElement::kSvg},
      {"prefixed", "<svg:svg xmlns:svg='http://www.w3.org/2000/svg'/>", TRootElement::kSvg},
      {"byte-order mark and space", "\xEF\xBB\xBF \r\n\t<svg>", TRootElement::kSvg},
      {"declaration, comment, processing instruction",
       "<?xml version='1.0'?><!-- <html> --><?xml-stylesheet href='a.css'?>\n<svg>",
       TRootElement::kSvg},
      {"document type with an internal subset holding markup",
       "<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' 'x.dtd' [<!ENTITY a '<html>'> <!-- ] > -->"
       "<!ATTLIST svg x CDATA '>'>]><svg>",
       TRootElement::kSvg},
      {"another root", "<?xml version='1.0'?><html>", TRootElement::kOther},
      {"a name that only begins with svg", "<svgx>", TRootElement::kOther},
      {"a name that only ends with svg", "<mysvg>", TRootElement::kOther},
      {"text before markup", "svg <svg>", TRootElement::kNotMarkup},
      {"a BMP's first bytes", "BM6\x01\0\0", TRootElement::kNotMarkup},
      {"no root yet", "<?xml version='1.0'?><!-- long", TRootElement::kUnseen},
      {"the root's name cut off", "<?xml version='1.0'?><sv", TRootElement::kUnseen},
      {"a document type cut off", "<!DOC", TRootElement::kUnseen},
      {"nothing but space", "  \n", TRootElement::kUnseen},
      {"an end tag first", "</svg>", TRootElement::kOther},
  };
  for (const TRootCase& c : cases) {
    EXPECT_EQ(RootElement(c.text), c.root) << c.name;
  }
}

struct TCountCase {
  const char* name;
  std::string text;
  // The count expected, of whichever kind the test reads: elements, text characters, style sheet
  // characters or filter passes.
  std::uint64_t elements;
};

TEST(SvgMarkupTest, CountsElementsEntitiesIncluded) {
  // The count saturates at this value where entities refer to each other in a cycle, so a
  // comparison with any smaller limit finds the document too large.
  constexpr std::uint64_t kMany = std::numeric_limits<std::uint64_t>::max();
  // &three; brings 3 elements and &nine; brings 3 × 3 = 9. With the root, three uses of the first
  // give 1 + 9 = 10, and two of the second 1 + 18 = 19. The other entities add none, even the
  // parameter entity whose value is markup.
  const std::string doctype =
      "<!DOCTYPE svg [<!ENTITY three '<g/><g/><g/>'> <!ENTITY nine '&three;&three;&three;'>"
      "<!ENTITY text 'abc'> <!ENTITY % param '<g/>'> <!ENTITY ext SYSTEM 'x.xml'>]>";
  const TCountCase cases[] = {
      {"start tags and empty elements", "<svg><g><rect/></g><circle></circle></svg>", 4},
      {"markup that makes none",
       "<svg><!-- <g/> --><![CDATA[<g/>]]><?pi <g/>?><g a='<>' b=\"/>\"/></svg>", 2},
      {"an entity used three times", doctype + "<svg>&three;&three;&three;</svg>", 10},
      {"an entity of entities", doctype + "<svg>&nine;&nine;</svg>", 19},
      {"text, character, parameter and external entities",
       doctype + "<svg>&text;&#60;&amp;&ext;%param;&undeclared;</svg>", 1},
      {"the first declaration binds",
       "<!DOCTYPE svg [<!ENTITY e '<g/>'><!ENTITY e '<g/><g/>'>]><svg>&e;</svg>", 2},
      {"a cycle", "<!DOCTYPE svg [<!ENTITY a '<g/>&b;'><!ENTITY b '&a;'>]><svg>&a;</svg>", kMany},
      {"a document cut short", "<svg><g", 2},
  };
  for (const TCountCase& c : cases) {
    EXPECT_EQ(CountMarkup(c.text).elements, c.elements) << c.name;
  }
}

TEST(SvgMarkupTest, DeepEntityNestingCountsAsTooMany) {
  // e0 → e1 → … → e39: each refers to the next; the renderer refuses far
  // less, and the count must neither recurse without bound nor miss it.
  std::string doctype = "<!DOCTYPE svg [";
  // The last entity, e39, refers to e40, which is not declared, so there is no cycle here.
  // Followed to its end the chain would give just 41 elements, the root and 40 groups; the maximum
  // expected below therefore comes from the depth alone.
  for (int i = 0; i < 40; ++i) {
    doctype += "<!ENTITY e" + std::to_string(i) + " '<g/>&e" + std::to_string(i + 1) + ";'>";
  }
  doctype += "]>";
  EXPECT_EQ(CountMarkup(doctype + "<svg>&e0;</svg>").elements,
            std::numeric_limits<std::uint64_t>::max());
}

// White space is left out: "ab c", "de" and "f" make 3 + 2 + 1 = 6. A character reference counts
// as one character. An entity's text counts even where it is used outside a text element, so &run;
// adds 8, and &word; with the z adds 5, giving 13.
TEST(SvgMarkupTest, CountsTheCharactersTextElementsDraw) {
  const std::string doctype = "<!DOCTYPE svg [<!ENTITY word 'abcd'> <!ENTITY run '&word;&word;'>]>";
  const TCountCase cases[] = {
      {"inside text only", "<svg>outside <text>ab c<tspan>de</tspan>f</text> gh</svg>", 6},
      {"prefixed, nested, CDATA and references",
       "<s:svg><s:text>a<s:text>b</s:text><![CDATA[cd]]>&#x41;&lt;</s:text>x</s:svg>", 6},
      {"an empty text element opens nothing", "<svg><text/>abc<text></text>de</svg>", 0},
      {"white space is not drawn", "<svg><text>\n  \t\r\n  </text></svg>", 0},
      {"entities wherever they are used", doctype + "<svg>&run;<text>&word;z</text></svg>", 13},
      {"style sheets and scripts are not text",
       "<svg><style>g{fill:red}</style><script>x</script></svg>", 0},
  };
  for (const TCountCase& c : cases) {
    EXPECT_EQ(CountMarkup(c.text).text_characters, c.elements) << c.name;
  }
}

// White space is left out here too, so "g { fill: red }" counts 11. Unlike drawn text, an entity
// counts by where it is used: 3 characters of CDATA and 11 of &rule; inside the element make 14,
// and the second &rule;, after the end tag, adds nothing.
TEST(SvgMarkupTest, CountsTheCharactersOfStyleSheets) {
  const std::string doctype = "<!DOCTYPE svg [<!ENTITY rule 'g{fill:red}'>]>";
  const TCountCase cases[] = {
      {"inside style only", "<svg><style>g { fill: red }</style><text>abc</text></svg>", 11},
      {"prefixed, CDATA and entities",
       doctype + "<s:svg><s:style><![CDATA[a{}]]>&rule;</s:style>&rule;</s:svg>", 14},
      {"an empty style element opens nothing", "<svg><style/>g{}</svg>", 0},
  };
  for (const TCountCase& c : cases) {
    EXPECT_EQ(CountMarkup(c.text).style_characters, c.elements) << c.name;
  }
}

// The passes filters may take: filtered elements (by a filter attribute or
// property, again at each `use`; every element once a style sheet names a
// filter) times the filter's primitives.
TEST(SvgMarkupTest, CountsThePassesFiltersMayTake) {
  // Two primitives, so the nonzero counts below are twice a number of filtered elements: a group
  // drawn once and again by two uses gives (1 + 2) × 2 = 6.
  const std::string shadow = "<filter id='s'><feOffset dx='1'/><feGaussianBlur/></filter>";
  const std::string doctype = "<!DOCTYPE svg [<!ENTITY f '<rect filter=\"url(#s)\"/>'>]>";
  // For nested references the figure is an upper bound, not the exact work. In "uses of uses" the
  // filtered rect is really drawn 1 + 2 + 4 = 7 times, which is 14 passes, while the bound is 5 ×
  // 5 × 2 = 50. The multiplier applies where the filter lies inside what is repeated: a marker
  // without one leaves the count at 2.
  const TCountCase cases[] = {
      {"no filter", "<svg><g><rect/></g></svg>", 0},
      {"a filter no element uses", "<svg>" + shadow + "<rect/></svg>", 0},
      {"a drop shadow on a group",
       "<svg>" + shadow + "<g filter='url(#s)'><rect/><rect/></g></svg>", 2},
      {"by a style attribute", "<svg>" + shadow + "<rect style='filter:url(#s)'/><rect/></svg>", 2},
      {"drawn again by each use",
       "<svg>" + shadow + "<g id='a' filter='url(#s)'/><use href='#a'/><use href='#a'/></svg>", 6},
      {"brought three times by an entity", doctype + "<svg>" + shadow + "&f;&f;&f;</svg>", 6},
      // Inside a marker, the filtered rect may be drawn again for each of
      // the two start tags that refer to something and at each vertex of
      // the path, which its start tag's 47 bytes bound.
      {"a filter inside a marker",
       "<svg>" + shadow +
           "<marker id='m'><rect filter='url(#s)'/></marker>"
           "<path marker-mid='url(#m)' d='M0 0 L1 1 L2 2'/></svg>",
       (1 + 2 + 47) * 2},
      {"a filter inside a pattern that three rects are filled with",
       "<svg>" + shadow + "<pattern id='p'><rect filter='url(#s)'/></pattern>" +
           "<rect fill='url(#p)'/><rect fill='url(#p)'/><rect fill='url(#p)'/></svg>",
       (1 + 4) * 2},
      // Uses at two depths: each level may draw all again.
      {"uses of uses",
       "<svg>" + shadow + "<rect id='f' filter='url(#s)'/><g id='g'><use href='#f'/>" +
           "<use href='#f'/></g><use href='#g'/><use href='#g'/></svg>",
       (1 + 4) * (1 + 4) * 2},
      {"a marker with no filter inside",
       "<svg>" + shadow +
           "<marker id='m'><rect/></marker><g filter='url(#s)'>"
           "<path marker-mid='url(#m)' d='M0 0 L1 1 L2 2'/></g></svg>",
       2},
      // Seven elements, the filter's own and the style sheet's included.
      {"a style sheet naming a filter: every element",
       "<svg><style>rect { filter: url(#s) }</style>" + shadow + "<rect/><rect/></svg>", 14},
  };
  for (const TCountCase& c : cases) {
    EXPECT_EQ(FilterPasses(CountMarkup(c.text)), c.elements) << c.name;
  }
}

}  // namespace
}  // namespace glyphstrip
