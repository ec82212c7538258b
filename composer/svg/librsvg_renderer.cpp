#include "composer/svg/librsvg_renderer.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <string>

#include "composer/base/errors.h"
#include "composer/base/out_of_memory.h"
#include "composer/base/string_table.h"

namespace glyphstrip {
namespace {

// CSS pixels to the inch: what `in`, `mm`, `pt` … in a size convert by.
constexpr double kDotsPerInch = 96;

[[noreturn]] void InvalidSvg() {
  throw EInvalidGraphic(std::string(SInvalidBitmap));
}

// librsvg reports what went wrong as a GError; its text is librsvg's own
// (English, naming positions in the document), so only the failure's kind
// is kept.
void Check(gboolean ok, GError* error) {
  if (error != nullptr) g_error_free(error);
  if (!ok) InvalidSvg();
}

void CheckCairo(cairo_status_t status) {
  if (status == CAIRO_STATUS_SUCCESS) return;
  if (status == CAIRO_STATUS_NO_MEMORY) RaiseOutOfMemory();
  InvalidSvg();
}

// Owners of what cairo hands out, so that a failure releases them.
struct TSurface {
  cairo_surface_t* surface;
  ~TSurface() { cairo_surface_destroy(surface); }
};
struct TContext {
  cairo_t* context;
  ~TContext() { cairo_destroy(context); }
};

}  // namespace

TLibrsvgRenderer::TLibrsvgRenderer(std::span<const std::uint8_t> document) {
  // An empty span may have no address; librsvg wants one.
  static const std::uint8_t kNothing = 0;
  GError* error = nullptr;
  // No base address and no flags: nothing outside the document can be
  // resolved, and librsvg's limits stay on.
  handle_ = rsvg_handle_new_from_data(document.empty() ? &kNothing : document.data(),
                                      document.size(), &error);
  Check(handle_ != nullptr, error);
  rsvg_handle_set_dpi(handle_, kDotsPerInch);
}

TLibrsvgRenderer::~TLibrsvgRenderer() {
  g_object_unref(handle_);
}

TLibrsvgRenderer::TSizeFrom TLibrsvgRenderer::OwnSize(double& width, double& height) const {
  width = 0;
  height = 0;
  if (rsvg_handle_get_intrinsic_size_in_pixels(handle_, &width, &height)) {
    return TSizeFrom::kWidthAndHeight;
  }
  gboolean has_viewbox = FALSE;
  RsvgRectangle viewbox{};
  rsvg_handle_get_intrinsic_dimensions(handle_, nullptr, nullptr, nullptr, nullptr, &has_viewbox,
                                       &viewbox);
  if (!has_viewbox) return TSizeFrom::kNone;
  width = viewbox.width;
  height = viewbox.height;
  return TSizeFrom::kViewBox;
}

void TLibrsvgRenderer::Render(double own_width, double own_height, std::int32_t width,
                              std::int32_t height, std::uint8_t* pixels, std::size_t stride) const {
  const TSurface surface{cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_ARGB32, width,
                                                             height, static_cast<int>(stride))};
  CheckCairo(cairo_surface_status(surface.surface));
  const TContext context{cairo_create(surface.surface)};
  CheckCairo(cairo_status(context.context));
  // The document laid out in its own viewport, then that viewport stretched
  // onto the image: each axis on its own, as the cell copy scales.
  cairo_scale(context.context, width / own_width, height / own_height);
  const RsvgRectangle viewport{0, 0, own_width, own_height};
  GError* error = nullptr;
  const gboolean drawn = rsvg_handle_render_document(handle_, context.context, &viewport, &error);
  if (error != nullptr) g_error_free(error);
  // Memory refused while drawing is memory refused, whatever librsvg says.
  CheckCairo(cairo_status(context.context));
  if (!drawn) InvalidSvg();
  cairo_surface_flush(surface.surface);
}

}  // namespace glyphstrip
