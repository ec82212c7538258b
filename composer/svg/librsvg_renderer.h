// An SVG document as librsvg reads and draws it, through the module that
// holds librsvg (svg_module.h, librsvg_module.cpp), opened at the first
// document.
//
// The document is parsed from memory with no base address, so that the
// renderer can resolve no reference to anything outside it: an image, a
// stylesheet, an XInclude or a `use` of another file by path or URL is
// dropped, never read (only `data:` URLs, inside the document, are drawn);
// external XML entities are never loaded, and a reference to one makes the
// document invalid. librsvg's own limits on hostile documents stay on (no
// RSVG_HANDLE_FLAG_UNLIMITED): how deep the XML may nest, how many elements
// a document and a rendering may make, and libxml2's bound on entity
// expansion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct GlyphstripSvgModule;

namespace glyphstrip {

class TLibrsvgRenderer {
 public:
  // EInvalidGraphic when librsvg refuses the document; EOSError (ENOMEM)
  // when memory is refused; EFOpenError, naming the module, when the module
  // is missing or not this build's.
  explicit TLibrsvgRenderer(std::span<const std::uint8_t> document);
  ~TLibrsvgRenderer();
  TLibrsvgRenderer(const TLibrsvgRenderer&) = delete;
  TLibrsvgRenderer& operator=(const TLibrsvgRenderer&) = delete;

  enum class TSizeFrom : std::uint8_t { kNone, kWidthAndHeight, kViewBox };
  // The document's own size in pixels (96 to the inch): its root's width and
  // height when both are lengths (not percentages, which need a viewport),
  // else its viewBox's width and height, else none.
  TSizeFrom OwnSize(double& width, double& height) const;

  // The whole document drawn into a width × height image of premultiplied
  // 32-bit pixels (B, G, R, A in memory), zeroed first, `stride` bytes a row:
  // the own_width × own_height picture that the document's own viewport
  // holds, stretched to fill the image along each axis, as a copy of a
  // picture of that size into a cell of this one is stretched. Drawn at
  // this size, never drawn smaller and then enlarged. EInvalidGraphic when
  // librsvg refuses to draw it, EOSError (ENOMEM) when memory is refused.
  void Render(double own_width, double own_height, std::int32_t width, std::int32_t height,
              std::uint8_t* pixels, std::size_t stride) const;

 private:
  const GlyphstripSvgModule* module_;
  void* handle_ = nullptr;
};

}  // namespace glyphstrip
