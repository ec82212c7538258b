// Built where the X11 client library is absent: the frame is learnt only
// once the window is shown.
#include "ui/vcl/frame_extents.h"

namespace glyphstrip {

std::optional<QMargins> ExpectedFrameExtents(QWidget& /*window*/) {
  return std::nullopt;
}

}  // namespace glyphstrip
