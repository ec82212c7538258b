// The frame a window manager puts around a top-level window: known before the
// window is first shown where the window system can tell, and as it is once
// the window is shown.
#pragma once

#include <QMargins>
#include <QRect>
#include <QWidget>
#include <optional>

namespace glyphstrip {

// For `window`, created but not yet shown: the margins the window manager
// announces when asked, or none when that cannot be known beforehand (no
// window manager, or one that does not answer, or a window system other than
// X11). No manager and one that frames without announcing look the same from
// here, so "none" is never taken to mean "unframed".
std::optional<QMargins> ExpectedFrameExtents(QWidget& window);

// A frame as the window system holds it: its outer rectangle on the screen
// (borders included), and the margins of the window inside it.
struct TShownFrame {
  QRect outer;
  QMargins margins;
};

// The frame that holds `window` now, asked of the window system rather than
// of the toolkit, which learns of a frame only when the manager says so. None
// while nothing frames the window (no window manager, or not yet framed) and
// where it cannot be learnt (a window system other than X11).
std::optional<TShownFrame> ShownFrame(QWidget& window);

}  // namespace glyphstrip
