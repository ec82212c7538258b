// The frame a window manager puts around a top-level window, known before the
// window is first shown where the window system can tell.
#pragma once

#include <QMargins>
#include <QWidget>
#include <optional>

namespace glyphstrip {

// For `window`, created but not yet shown: no margins when no window manager
// runs (nothing frames the window), the margins the window manager announces
// when asked, and none when that cannot be known beforehand (a window manager
// that does not answer, or a window system other than X11).
std::optional<QMargins> ExpectedFrameExtents(QWidget& window);

}  // namespace glyphstrip
