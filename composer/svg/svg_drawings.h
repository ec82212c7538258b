// What librsvg made of the SVG documents a process opened last: each one's
// own size, and its small drawings. A window that presses again, or a watch
// that composes again after one source changed, opens the same art over and
// over; parsing and drawing it is most of such a composition's time.
//
// A document's own size is a function of its text alone, and a drawing of
// its text, the own size it is laid out at and the size it is drawn at:
// nothing outside the document is ever loaded (svg_document.h), so what is
// found here is what librsvg would make again. Looked up by the whole text,
// compared byte for byte, never by a file's name or time.
//
// Bounded, so that it never weighs in the memory a composition may take and
// a look through it stays cheap: 64 entries (a document's own size, or one
// drawing of it), texts of at most 64 KiB, drawings of at most 64 KiB of
// pixels (128 × 128), 2 MiB in all; the least recently used goes first.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "composer/image/image_data.h"
#include "composer/svg/librsvg_renderer.h"

namespace glyphstrip::svg_drawings {

struct TOwnSize {
  double width = 0;
  double height = 0;
  TLibrsvgRenderer::TSizeFrom from = TLibrsvgRenderer::TSizeFrom::kNone;
};

// A document's text with its hash, worked out once for every look.
struct TText {
  std::span<const std::uint8_t> bytes;
  std::size_t hash = 0;
};
TText TextOf(std::span<const std::uint8_t> bytes);

std::optional<TOwnSize> FindOwnSize(const TText& text);
void KeepOwnSize(const TText& text, const TOwnSize& size);

// A drawing at width × height of the document laid out at own_width ×
// own_height; kept drawings are never changed again.
std::shared_ptr<const TImageData> FindDrawing(const TText& text, double own_width,
                                              double own_height, std::int32_t width,
                                              std::int32_t height);
void KeepDrawing(const TText& text, double own_width, double own_height,
                 std::shared_ptr<const TImageData> drawing);

}  // namespace glyphstrip::svg_drawings
