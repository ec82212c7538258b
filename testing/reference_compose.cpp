#include "testing/reference_compose.h"

#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "composer/base/errors.h"
#include "composer/base/out_of_memory.h"
#include "composer/base/string_table.h"
#include "composer/io/source_file.h"
#include "composer/png/png_reader.h"
#include "composer/svg/svg_document.h"
#include "composer/svg/svg_source.h"

namespace glyphstrip::testkit {

void ComposeReference(int count, const TSourceLoader& load, TBitmap& strip) try {
  // One work bitmap for every source: the alpha mode set after one load is
  // in force for the next, which decides when a source is premultiplied.
  TBitmap work;
  int w = 0;
  int h = 0;
  for (int i = 0; i < count; ++i) {
    // The previous source is done with once copied.
    work.SetImage(nullptr);
    load(i, work);
    if (work.PixelFormat() == pf32bit) work.SetAlphaFormat(afDefined);
    if (i == 0) {
      w = work.Width();
      h = work.Height();
      strip.SetAlphaFormat(work.AlphaFormat());
      // A strip wider than an image can be is refused as image creation is.
      const std::int64_t strip_width = std::int64_t{count} * w;
      if (strip_width > std::numeric_limits<std::int32_t>::max()) RaiseOutOfMemory();
      strip.SetSize(static_cast<int>(strip_width), h);
    }
    strip.Canvas().CopyRect(Rect(i * w, 0, (i + 1) * w, h), work.Canvas(),
                            Rect(0, 0, work.Width(), work.Height()));
  }
} catch (const std::bad_alloc&) {
  RaiseOutOfMemory();
}

void LoadReferenceSource(const std::string& name, TBitmap& work, int density) {
  if (IsPngFile(name)) {
    work.LoadFromImage(ReadPngFile(name).image);
    return;
  }
  auto file = std::make_unique<TSourceFile>(name);
  if (IsSvgDocument(*file)) {
    TSvgSource svg(std::move(file), density);
    work.LoadFromImage(svg.Render(svg.Facts().width, svg.Facts().height));
    return;
  }
  work.LoadFromFile(name);
}

void ComposeReference(const TStringList& sources, TBitmap& strip, int density) {
  ComposeReference(
      sources.Count(),
      [&sources, density](int i, TBitmap& work) { LoadReferenceSource(sources[i], work, density); },
      strip);
}

}  // namespace glyphstrip::testkit
