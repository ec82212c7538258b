// Painting the previews with Qt: a glyph button's frame and cell, and the
// image control's picture. The widgets call these from paintEvent only.
#pragma once

#include <QPainter>
#include <QWidget>

#include "ui/glyph/button_glyph.h"

namespace glyphstrip {

// The system colours from a widget's palette (clBtnFace = Button,
// clBtnHighlight = Light, clBtnShadow = Dark).
TSystemColors SystemColorsOf(const QWidget& widget);

struct TButtonLook {
  bool speed_button = false;     // TSpeedButton (transparent, never defaulted)
  TButtonState state = bsUp;     // which cell shows
  bool hot = false;              // pointer over the button
  bool focused_default = false;  // TBitBtn while it is the focused push button
};

// `density` below is how many of the strip's pixels go to one of the
// widget's logical pixels: 1 for 1x art, the surface's device pixel ratio
// for @2x art drawn one pixel to a device pixel. The rules that place a
// cell or a picture are kept in the strip's own pixels: the widget's areas
// are taken in them (rounded), and a shift of one pixel is one of them.

// Draws the push-button frame in the look's state and the state's cell
// centred on the content area. Under Qt's plain "Windows" style (no visual
// styles) the classic rules hold: a pushed cell moves one pixel right and
// down, and a TBitBtn paints its keyed-out pixels in the face colour.
void PaintGlyphButton(QPainter& painter, const QWidget& widget, TButtonGlyph& glyph,
                      const TButtonLook& look, double density = 1);

// Draws `picture` (may be null) at natural size, centred when `center`,
// clipped to the widget. A 32-bit picture holding premultiplied colour (alpha
// mode other than afIgnored) is blended over what lies beneath; any other is
// drawn opaque.
void PaintPicture(QPainter& painter, const QWidget& widget, const TBitmap* picture, bool center,
                  double density = 1);

}  // namespace glyphstrip
