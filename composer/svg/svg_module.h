// What glyphstrip-svg.so, the module that draws SVG documents with librsvg,
// gives the composer. librsvg and the libraries under it (cairo, pango,
// glib, fontconfig, libxml2 …) take several times longer to load than a
// small strip takes to compose, so they live in a module of their own that
// the composer opens at the first SVG document (librsvg_renderer.cpp); a
// run that meets none never loads them. Plain C across the boundary: no
// exception and no C++ object crosses it.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// What a call of the module ends with.
enum GlyphstripSvgStatus : int {
  kGlyphstripSvgOk = 0,
  kGlyphstripSvgInvalid = 1,   // librsvg or cairo refused the document
  kGlyphstripSvgNoMemory = 2,  // memory was refused
};

// Where a document's own size comes from (the values of
// TLibrsvgRenderer::TSizeFrom).
enum GlyphstripSvgSizeFrom : int {
  kGlyphstripSvgSizeNone = 0,
  kGlyphstripSvgSizeWidthAndHeight = 1,
  kGlyphstripSvgSizeViewBox = 2,
};

struct GlyphstripSvgModule {
  // kGlyphstripSvgModuleVersion of the module's build; a program opens only
  // a module of its own version.
  std::uint32_t version;
  // The document parsed from memory, with no base address; *handle is set
  // only on kGlyphstripSvgOk.
  int (*open)(const std::uint8_t* document, std::size_t size, void** handle);
  void (*close)(void* handle);
  // A GlyphstripSvgSizeFrom; width and height are 0 with kGlyphstripSvgSizeNone.
  int (*own_size)(void* handle, double* width, double* height);
  int (*render)(void* handle, double own_width, double own_height, std::int32_t width,
                std::int32_t height, std::uint8_t* pixels, std::size_t stride);
};

// The module's one exported symbol.
const GlyphstripSvgModule* glyphstrip_svg_module();
}

namespace glyphstrip {

// Raised with each change of GlyphstripSvgModule.
inline constexpr std::uint32_t kGlyphstripSvgModuleVersion = 1;
inline constexpr char kSvgModuleFile[] = "glyphstrip-svg.so";
inline constexpr char kSvgModuleEntry[] = "glyphstrip_svg_module";

}  // namespace glyphstrip
