#include "composer/fast/streamed_compose.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>

#include "composer/base/errors.h"
#include "composer/base/string_table.h"
#include "composer/bmp/bmp_file.h"
#include "composer/bmp/bmp_file_rows.h"
#include "composer/image/row_source.h"
#include "composer/image/stretch_copy.h"

namespace glyphstrip {
namespace {

void FillWhite(const TCopyTarget& target, const TRect& cell) {
  const auto bytes = static_cast<std::size_t>(cell.Width()) * 4;
  for (int y = cell.Top; y < cell.Bottom; ++y) {
    std::memset(target.base + static_cast<std::size_t>(y) * target.stride +
                    static_cast<std::size_t>(cell.Left) * 4,
                0xFF, bytes);
  }
}

}  // namespace

// The steps of the plain composition, with the alpha mode the work bitmap
// would carry from source to source carried here.
void ComposeGlyphStripStreamed(const TStringList& sources, TBitmap& strip) {
  const int count = sources.Count();
  TAlphaFormat work_alpha = afIgnored;
  int w = 0;
  int h = 0;
  // Whether the strip was made here, without SetSize's white fill.
  bool unfilled = false;
  for (int i = 0; i < count; ++i) {
    const TBmpFile file(sources[i]);
    const TImageData& facts = file.Facts();
    if (facts.pixel_format == pf32bit) work_alpha = afDefined;
    if (i == 0) {
      w = facts.width;
      h = facts.height;
      strip.SetAlphaFormat(work_alpha);
      const std::int64_t strip_width = std::int64_t{count} * w;
      if (strip_width > std::numeric_limits<std::int32_t>::max()) {
        throw EOSError(OSErrorMessage(ENOMEM), ENOMEM);
      }
      if (strip_width != strip.Width() || h != strip.Height()) {
        strip.SetImage(TImageData::CreateDevice(static_cast<int>(strip_width), h));
        unfilled = true;
      }
    }
    if (strip.Empty()) continue;
    const TRect cell = Rect(i * w, 0, (i + 1) * w, h);
    const TCopyTarget target{strip.ScanLine(0), strip.Image().stride, strip.Width(),
                             strip.Height()};
    if (facts.Empty()) {
      // An empty source copies nothing: its cell keeps SetSize's white.
      if (unfilled) FillWhite(target, cell);
    } else if (file.IsRle()) {
      // RLE runs only decode from the start; the image is never premultiplied.
      const auto image = file.ReadImage();
      StretchCopyRows(target, cell, TImageRows(*image), Rect(0, 0, image->width, image->height));
    } else {
      StretchCopyRows(target, cell,
                      TBmpFileRows(file, work_alpha == afDefined && facts.HasAlphaBytes()),
                      Rect(0, 0, facts.width, facts.height));
    }
  }
}

}  // namespace glyphstrip
