#include "composer/svg/svg_markup.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <limits>
#include <map>

namespace glyphstrip {
namespace {

constexpr std::size_t kNone = std::string_view::npos;
constexpr std::uint64_t kMany = std::numeric_limits<std::uint64_t>::max();
// Entities referring to entities this deep count as too many elements: the
// renderer's parser refuses far shallower nesting.
constexpr int kDeepestEntity = 16;

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

std::uint64_t Add(std::uint64_t a, std::uint64_t b) {
  return a > kMany - b ? kMany : a + b;
}

std::string_view SkipByteOrderMark(std::string_view text) {
  return text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
}

// Just past the first `end` at or after `from`; kNone when there is none.
std::size_t Past(std::string_view text, std::size_t from, std::string_view end) {
  const std::size_t at = text.find(end, from);
  return at == kNone ? kNone : at + end.size();
}

// The first of `stops` at or after `from` outside a quoted value, or kNone.
std::size_t UnquotedOf(std::string_view text, std::size_t from, std::string_view stops) {
  char quote = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (stops.find(c) != kNone) {
      return i;
    }
  }
  return kNone;
}

// Just past the `>` that closes the tag or declaration at `from`; a `>`
// inside a quoted value does not close it.
std::size_t PastTag(std::string_view text, std::size_t from) {
  const std::size_t close = UnquotedOf(text, from, ">");
  return close == kNone ? kNone : close + 1;
}

std::size_t PastName(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size() && IsNameChar(text[i])) ++i;
  return i;
}

std::size_t PastSpace(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size() && IsSpace(text[i])) ++i;
  return i;
}

// The internal general entities of a document type: name → replacement
// text as written (references in it are expanded where it is used).
using TEntities = std::map<std::string_view, std::string_view, std::less<>>;

// One `<!ENTITY …>` from just past its keyword; the first declaration of a
// name binds, as in XML. Returns where the declaration ends.
std::size_t ReadEntity(std::string_view text, std::size_t i, TEntities& entities) {
  i = PastSpace(text, i);
  const bool parameter = i < text.size() && text[i] == '%';
  if (parameter) i = PastSpace(text, i + 1);
  const std::size_t name_end = PastName(text, i);
  const std::string_view name = text.substr(i, name_end - i);
  i = PastSpace(text, name_end);
  if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
    const std::size_t close = text.find(text[i], i + 1);
    if (close == kNone) return kNone;
    if (!parameter && !name.empty()) entities.emplace(name, text.substr(i + 1, close - i - 1));
    i = close + 1;
  }
  // An external entity (SYSTEM or PUBLIC) has no text here: the renderer
  // never loads it.
  return PastTag(text, i);
}

// A document type declaration from just past `<!DOCTYPE`, its internal
// subset's entities collected. Returns where it ends.
std::size_t SkipDoctype(std::string_view text, std::size_t i, TEntities& entities) {
  i = UnquotedOf(text, i, ">[");
  if (i == kNone) return kNone;
  if (text[i] == '>') return i + 1;
  ++i;
  while (i != kNone && i < text.size()) {
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("<!--")) {
      i = Past(text, i + 4, "-->");
    } else if (rest.starts_with("<?")) {
      i = Past(text, i + 2, "?>");
    } else if (rest.starts_with("<!ENTITY")) {
      i = ReadEntity(text, i + 8, entities);
    } else if (rest.starts_with("<")) {
      i = PastTag(text, i + 1);
    } else if (rest.starts_with("]")) {
      return PastTag(text, i + 1);
    } else {
      ++i;
    }
  }
  return kNone;
}

// The local part of the name that begins `tag` (just past its `<` or
// `</`).
std::string_view LocalName(std::string_view tag) {
  const std::string_view name = tag.substr(0, PastName(tag, 0));
  const std::size_t colon = name.rfind(':');
  return colon == kNone ? name : name.substr(colon + 1);
}

std::uint64_t CharactersIn(std::string_view text) {
  std::uint64_t n = 0;
  for (const char c : text) n += !IsSpace(c);
  return n;
}

TMarkupCount Add(TMarkupCount a, TMarkupCount b) {
  return {Add(a.elements, b.elements),
          Add(a.text_characters, b.text_characters),
          Add(a.style_characters, b.style_characters),
          Add(a.filter_primitives, b.filter_primitives),
          Add(a.filtered_elements, b.filtered_elements),
          Add(a.uses, b.uses),
          a.filters_in_style || b.filters_in_style,
          Add(a.references, b.references),
          Add(a.marker_tag_bytes, b.marker_tag_bytes),
          Add(a.tag_bytes, b.tag_bytes),
          a.references_in_style || b.references_in_style,
          a.markers_in_style || b.markers_in_style,
          a.filters_in_containers || b.filters_in_containers,
          Add(a.containers, b.containers),
          a.repeat_depths | b.repeat_depths};
}

bool Mentions(std::string_view text, std::string_view word) {
  return text.find(word) != kNone;
}

// What draws its content again for each element that refers to it.
bool IsContainer(std::string_view name) {
  return name == "marker" || name == "pattern" || name == "mask" || name == "clipPath" ||
         name == "symbol";
}

bool Refers(std::string_view attributes) {
  return Mentions(attributes, "url(") || Mentions(attributes, "href");
}

// What counts as too many of everything: a reference cycle, or nesting past
// any the parser takes.
TMarkupCount TooMany() {
  TMarkupCount count;
  count.elements = count.text_characters = count.style_characters = kMany;
  count.filter_primitives = count.filtered_elements = count.uses = kMany;
  count.references = count.marker_tag_bytes = count.tag_bytes = count.containers = kMany;
  count.filters_in_style = count.references_in_style = count.markers_in_style = true;
  count.filters_in_containers = true;
  count.repeat_depths = ~std::uint64_t{0};
  return count;
}

// `feGaussianBlur`, `feOffset` …: the filter primitives.
bool IsFilterPrimitive(std::string_view name) {
  return name.size() > 2 && name.starts_with("fe") && name[2] >= 'A' && name[2] <= 'Z';
}

class TMarkupCounter {
 public:
  TMarkupCount Document(std::string_view text) { return Content(text, 0, true); }

 private:
  // Start tags in `text`, the characters it draws as text and those of its
  // style sheets, and what its entity references bring. In the document,
  // only characters inside a `text` or `style` element count; an entity's
  // all count as text wherever it is used, whatever elements it opens, and
  // as style too inside a `style` element.
  TMarkupCount Content(std::string_view text, int depth, bool document) {
    TMarkupCount count;
    int text_depth = 0;
    int style_depth = 0;
    int container_depth = 0;
    int element_depth = 0;
    const auto characters = [&](std::string_view data) {
      const std::uint64_t n = CharactersIn(data);
      if (!document || text_depth > 0) count.text_characters = Add(count.text_characters, n);
      if (style_depth > 0) count.style_characters = Add(count.style_characters, n);
      // An entity's text may end up in a style sheet wherever it is used.
      if (!document || style_depth > 0) {
        count.filters_in_style = count.filters_in_style || Mentions(data, "filter");
        count.markers_in_style = count.markers_in_style || Mentions(data, "marker");
        count.references_in_style = count.references_in_style || Mentions(data, "url(");
      }
    };
    std::size_t i = 0;
    while (i != kNone && i < text.size()) {
      const std::size_t next = text.find_first_of("<&", i);
      characters(text.substr(i, next == kNone ? kNone : next - i));
      i = next;
      if (i == kNone) break;
      const std::string_view rest = text.substr(i);
      if (rest.starts_with("&")) {
        const std::size_t end = text.find(';', i);
        if (end == kNone) break;
        TMarkupCount entity = Reference(text.substr(i + 1, end - i - 1), depth);
        if (style_depth > 0)
          entity.style_characters = Add(entity.style_characters, entity.text_characters);
        count = Add(count, entity);
        i = end + 1;
      } else if (rest.starts_with("<!--")) {
        i = Past(text, i + 4, "-->");
      } else if (rest.starts_with("<![CDATA[")) {
        const std::size_t close = text.find("]]>", i + 9);
        characters(text.substr(i + 9, close == kNone ? kNone : close - i - 9));
        i = close == kNone ? kNone : close + 3;
      } else if (rest.starts_with("<?")) {
        i = Past(text, i + 2, "?>");
      } else if (document && rest.starts_with("<!DOCTYPE")) {
        i = SkipDoctype(text, i + 9, entities_);
      } else if (rest.starts_with("</")) {
        const std::string_view name = LocalName(rest.substr(2));
        if (name == "text" && text_depth > 0) --text_depth;
        if (name == "style" && style_depth > 0) --style_depth;
        if (IsContainer(name) && container_depth > 0) --container_depth;
        if (element_depth > 0) --element_depth;
        i = PastTag(text, i + 2);
      } else if (rest.size() > 1 && IsNameStart(rest[1])) {
        count.elements = Add(count.elements, 1);
        const std::string_view name = LocalName(rest.substr(1));
        const std::size_t start = i;
        i = PastTag(text, i + 1);
        const std::string_view tag = text.substr(start, i == kNone ? kNone : i - start);
        const std::string_view attributes = tag.substr(PastName(tag, 1));
        const bool container = IsContainer(name);
        const bool in_container = container_depth > 0 || container;
        count.tag_bytes = Add(count.tag_bytes, tag.size());
        count.containers = Add(count.containers, container);
        count.references = Add(count.references, Refers(attributes));
        if (name != "marker" && Mentions(attributes, "marker")) {
          count.marker_tag_bytes = Add(count.marker_tag_bytes, tag.size());
        }
        if (container || name == "use") {
          count.repeat_depths |= std::uint64_t{1} << std::min(element_depth, 63);
        }
        if (IsFilterPrimitive(name)) {
          count.filter_primitives = Add(count.filter_primitives, 1);
        } else if (name == "use") {
          count.uses = Add(count.uses, 1);
          if (in_container) count.filters_in_containers = true;
        } else if (name != "filter" && Mentions(attributes, "filter")) {
          count.filtered_elements = Add(count.filtered_elements, 1);
          if (in_container) count.filters_in_containers = true;
        }
        // An empty element (`<text/>`) holds nothing.
        if (i != kNone && text[i - 2] != '/') {
          text_depth += name == "text";
          style_depth += name == "style";
          container_depth += container;
          ++element_depth;
        }
      } else {
        i = PastTag(text, i + 1);
      }
    }
    return count;
  }

  TMarkupCount Reference(std::string_view name, int depth) {
    // A character, one of XML's own (`&lt;` …) or one never declared,
    // which the parser refuses.
    const auto entity = entities_.find(name);
    if (entity == entities_.end()) return {0, 1};
    if (const auto known = counted_.find(name); known != counted_.end()) return known->second;
    if (depth >= kDeepestEntity || !open_.emplace(name, true).second) return TooMany();
    const TMarkupCount count = Content(entity->second, depth + 1, false);
    open_.erase(name);
    counted_.emplace(name, count);
    return count;
  }

  TEntities entities_;
  std::map<std::string_view, TMarkupCount, std::less<>> counted_;
  std::map<std::string_view, bool, std::less<>> open_;
};

}  // namespace

TRootElement RootElement(std::string_view text) {
  text = SkipByteOrderMark(text);
  TEntities unused;
  std::size_t i = 0;
  while (true) {
    i = PastSpace(text, i);
    if (i >= text.size()) return TRootElement::kUnseen;
    const std::string_view rest = text.substr(i);
    if (rest[0] != '<') return TRootElement::kNotMarkup;
    if (rest.size() < 2) return TRootElement::kUnseen;
    if (rest.starts_with("<?")) {
      i = Past(text, i + 2, "?>");
    } else if (rest.starts_with("<!--")) {
      i = Past(text, i + 4, "-->");
    } else if (rest.starts_with("<!DOCTYPE")) {
      i = SkipDoctype(text, i + 9, unused);
    } else if (IsNameStart(rest[1])) {
      const std::size_t end = PastName(rest, 1);
      if (end == rest.size()) return TRootElement::kUnseen;
      const std::string_view name = rest.substr(1, end - 1);
      const std::size_t colon = name.rfind(':');
      const std::string_view local = colon == kNone ? name : name.substr(colon + 1);
      return local == "svg" ? TRootElement::kSvg : TRootElement::kOther;
    } else if (std::string_view("<!DOCTYPE").starts_with(rest) ||
               std::string_view("<!--").starts_with(rest)) {
      return TRootElement::kUnseen;
    } else {
      return TRootElement::kOther;
    }
    if (i == kNone) return TRootElement::kUnseen;
  }
}

std::uint64_t FilterPasses(const TMarkupCount& count) {
  if (count.filter_primitives == 0) return 0;
  std::uint64_t filtered = count.filters_in_style ? count.elements : count.filtered_elements;
  if (filtered == 0) return 0;
  // Each level of `use` and of containers holding filtered content may
  // draw all of it again as often as there are elements that draw again.
  const bool containers_filtered =
      count.filters_in_containers || (count.filters_in_style && count.containers > 0);
  std::uint64_t again = count.uses;
  if (containers_filtered) {
    again = Add(again, count.references_in_style ? count.elements : count.references);
    again = Add(again, count.markers_in_style ? count.tag_bytes : count.marker_tag_bytes);
  }
  if (again > 0) {
    const std::uint64_t times = Add(again, 1);
    for (std::uint64_t levels = std::popcount(count.repeat_depths); levels > 0; --levels) {
      filtered = filtered > kMany / times ? kMany : filtered * times;
    }
  }
  return filtered > kMany / count.filter_primitives ? kMany : filtered * count.filter_primitives;
}

TMarkupCount CountMarkup(std::string_view text) {
  return TMarkupCounter().Document(SkipByteOrderMark(text));
}

}  // namespace glyphstrip
