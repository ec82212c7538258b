// Built where the X11 client library is absent: the frame is never known here,
// and the toolkit's own account of it is all there is.
#include "ui/vcl/frame_extents.h"

namespace glyphstrip {

std::optional<QMargins> ExpectedFrameExtents(QWidget& /*window*/) {
  return std::nullopt;
}

std::optional<TShownFrame> ShownFrame(QWidget& /*window*/) {
  return std::nullopt;
}

}  // namespace glyphstrip
