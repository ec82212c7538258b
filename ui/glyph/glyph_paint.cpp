#include "glyph_paint.h"

#include <QStyleOptionButton>

namespace glyphstrip {

TSystemColors SystemColorsOf(const QWidget&) { return {}; }

void PaintGlyphButton(QPainter& painter, const QWidget& widget, TButtonGlyph&,
                      const TButtonLook& look) {
  QStyleOptionButton option;
  option.initFrom(&widget);
  if (look.state == bsDown) option.state |= QStyle::State_Sunken;
  widget.style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, &widget);
}

void PaintPicture(QPainter&, const QWidget&, const TBitmap*, bool) {}

}  // namespace glyphstrip
