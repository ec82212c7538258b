// glyphstrip-svg.so: the one place that calls librsvg (and cairo, which it
// draws with), behind the plain table of svg_module.h. Nothing here throws.

#include <cairo.h>
#include <librsvg/rsvg.h>

#include "composer/svg/svg_module.h"

namespace {

// CSS pixels to the inch: what `in`, `mm`, `pt` … in a size convert by.
constexpr double kDotsPerInch = 96;

// librsvg reports what went wrong as a GError; its text is librsvg's own
// (English, naming positions in the document), so only the failure's kind
// is kept.
int Status(gboolean ok, GError* error) {
  if (error != nullptr) g_error_free(error);
  return ok ? kGlyphstripSvgOk : kGlyphstripSvgInvalid;
}

int CairoStatus(cairo_status_t status) {
  if (status == CAIRO_STATUS_SUCCESS) return kGlyphstripSvgOk;
  if (status == CAIRO_STATUS_NO_MEMORY) return kGlyphstripSvgNoMemory;
  return kGlyphstripSvgInvalid;
}

RsvgHandle* Handle(void* handle) {
  return static_cast<RsvgHandle*>(handle);
}

int Open(const std::uint8_t* document, std::size_t size, void** handle) {
  // An empty document may have no address; librsvg wants one.
  static const std::uint8_t kNothing = 0;
  GError* error = nullptr;
  // No base address and no flags: nothing outside the document can be
  // resolved, and librsvg's limits stay on.
  RsvgHandle* opened =
      rsvg_handle_new_from_data(document == nullptr ? &kNothing : document, size, &error);
  const int status = Status(opened != nullptr, error);
  if (status != kGlyphstripSvgOk) return status;
  rsvg_handle_set_dpi(opened, kDotsPerInch);
  *handle = opened;
  return kGlyphstripSvgOk;
}

void Close(void* handle) {
  g_object_unref(Handle(handle));
}

int OwnSize(void* handle, double* width, double* height) {
  *width = 0;
  *height = 0;
  if (rsvg_handle_get_intrinsic_size_in_pixels(Handle(handle), width, height)) {
    return kGlyphstripSvgSizeWidthAndHeight;
  }
  *width = 0;
  *height = 0;
  gboolean has_viewbox = FALSE;
  RsvgRectangle viewbox{};
  rsvg_handle_get_intrinsic_dimensions(Handle(handle), nullptr, nullptr, nullptr, nullptr,
                                       &has_viewbox, &viewbox);
  if (!has_viewbox) return kGlyphstripSvgSizeNone;
  *width = viewbox.width;
  *height = viewbox.height;
  return kGlyphstripSvgSizeViewBox;
}

int Render(void* handle, double own_width, double own_height, std::int32_t width,
           std::int32_t height, std::uint8_t* pixels, std::size_t stride) {
  cairo_surface_t* surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width,
                                                                 height, static_cast<int>(stride));
  int status = CairoStatus(cairo_surface_status(surface));
  if (status == kGlyphstripSvgOk) {
    cairo_t* context = cairo_create(surface);
    status = CairoStatus(cairo_status(context));
    if (status == kGlyphstripSvgOk) {
      // The document laid out in its own viewport, then that viewport
      // stretched onto the image: each axis on its own, as the cell copy
      // scales.
      cairo_scale(context, width / own_width, height / own_height);
      const RsvgRectangle viewport{0, 0, own_width, own_height};
      GError* error = nullptr;
      const gboolean drawn =
          rsvg_handle_render_document(Handle(handle), context, &viewport, &error);
      if (error != nullptr) g_error_free(error);
      // Memory refused while drawing is memory refused, whatever librsvg
      // says.
      status = CairoStatus(cairo_status(context));
      if (status == kGlyphstripSvgOk && !drawn) status = kGlyphstripSvgInvalid;
    }
    cairo_destroy(context);
    cairo_surface_flush(surface);
  }
  cairo_surface_destroy(surface);
  return status;
}

constexpr GlyphstripSvgModule kModule{glyphstrip::kGlyphstripSvgModuleVersion, Open, Close, OwnSize,
                                      Render};

}  // namespace

extern "C" __attribute__((visibility("default"))) const GlyphstripSvgModule*
glyphstrip_svg_module() {
  return &kModule;
}
