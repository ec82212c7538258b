#include "ui/glyph/glyph_paint.h"

#include <QImage>
#include <QStyle>
#include <QStyleOptionButton>

#include "ui/glyph/cell_pixels.h"

namespace glyphstrip {

namespace {

TColor ColorOfQt(const QColor& c) {
  return c.red() | c.green() << 8 | c.blue() << 16;
}

QColor QtColorOf(TColor color) {
  const std::uint32_t rgb = RgbOf(color);
  return QColor(static_cast<QRgb>(rgb));
}

// Qt's plain "Windows" style stands for the system without visual styles.
bool IsClassicStyle(const QWidget& widget) {
  return widget.style()->name().compare(QLatin1String("windows"), Qt::CaseInsensitive) == 0;
}

QStyleOptionButton ButtonOption(const QWidget& widget, const TButtonLook& look) {
  QStyleOptionButton option;
  option.initFrom(&widget);
  option.state &= ~(QStyle::State_Enabled | QStyle::State_HasFocus | QStyle::State_MouseOver |
                    QStyle::State_Sunken | QStyle::State_Raised);
  if (look.state != bsDisabled) option.state |= QStyle::State_Enabled;
  option.state |= look.state == bsDown ? QStyle::State_Sunken : QStyle::State_Raised;
  if (look.hot) option.state |= QStyle::State_MouseOver;
  if (look.focused_default && !look.speed_button) {
    option.state |= QStyle::State_HasFocus;
    option.features |= QStyleOptionButton::DefaultButton;
  }
  return option;
}

// A QImage over the bitmap's own pixels, no copy.
QImage PixelView(const TImageData& image, QImage::Format format) {
  return QImage(image.pixels.data(), image.width, image.height,
                static_cast<qsizetype>(image.stride), format);
}

// Qt copies an RGB32 image's fourth byte as it is, so a picture drawn opaque
// must carry 255 there or the surface beneath takes its stray alpha.
bool FourthBytesOpaque(const TImageData& image, const QRect& part) {
  for (int y = part.top(); y <= part.bottom(); ++y) {
    const std::uint8_t* p = image.Row(y) + static_cast<std::size_t>(part.left()) * 4;
    for (int x = 0; x < part.width(); ++x, p += 4) {
      if (p[3] != 0xFF) return false;
    }
  }
  return true;
}

// The visible part with every fourth byte set to 255.
QImage ForcedOpaque(const TImageData& image, const QRect& part) {
  QImage out(part.size(), QImage::Format_RGB32);
  for (int y = 0; y < part.height(); ++y) {
    const std::uint8_t* src = image.Row(part.top() + y) + static_cast<std::size_t>(part.left()) * 4;
    std::uint8_t* dst = out.scanLine(y);
    for (int x = 0; x < part.width() * 4; x += 4) {
      dst[x] = src[x];
      dst[x + 1] = src[x + 1];
      dst[x + 2] = src[x + 2];
      dst[x + 3] = 0xFF;
    }
  }
  return out;
}

// Storage other than 32-bit B, G, R bytes goes through one canvas copy of
// the visible part into the display format.
QImage ConvertedOpaque(TBitmap& source, const QRect& part) {
  TBitmap converted;
  converted.SetSize(part.width(), part.height());
  converted.Canvas().CopyRect(Rect(0, 0, part.width(), part.height()), source.Canvas(),
                              Rect(part.left(), part.top(), part.right() + 1, part.bottom() + 1));
  return ForcedOpaque(converted.Image(), QRect(QPoint(0, 0), part.size()));
}

// `rect`, in logical pixels, in pixels of `density`.
QRect InPixelsOf(const QRect& rect, double density) {
  if (density == 1) return rect;
  return QRectF(rect.x() * density, rect.y() * density, rect.width() * density,
                rect.height() * density)
      .toRect();
}

}  // namespace

TSystemColors SystemColorsOf(const QWidget& widget) {
  // System colours are one scheme for every control, whatever its state.
  const QPalette& palette = widget.palette();
  return TSystemColors{ColorOfQt(palette.color(QPalette::Active, QPalette::Button)),
                       ColorOfQt(palette.color(QPalette::Active, QPalette::Light)),
                       ColorOfQt(palette.color(QPalette::Active, QPalette::Dark))};
}

void PaintGlyphButton(QPainter& painter, const QWidget& widget, TButtonGlyph& glyph,
                      const TButtonLook& look, double density) {
  const QStyleOptionButton option = ButtonOption(widget, look);
  QStyle& style = *widget.style();
  style.drawControl(QStyle::CE_PushButtonBevel, &option, &painter, &widget);

  const TSystemColors colors = SystemColorsOf(widget);
  const TPreparedCell* cell = glyph.Prepared(look.state, colors);
  if (cell == nullptr) return;

  const bool classic = IsClassicStyle(widget);
  QRect area =
      InPixelsOf(style.subElementRect(QStyle::SE_PushButtonContents, &option, &widget), density);
  if (classic && look.focused_default && !look.speed_button) {
    area = InPixelsOf(widget.rect(), density).adjusted(1, 1, -1, -1);
  }
  QPoint at(CenteredOffset(area.left(), area.width(), cell->width),
            CenteredOffset(area.top(), area.height(), cell->height));
  if (classic && look.state == bsDown) at += QPoint(1, 1);

  const QImage image(reinterpret_cast<const uchar*>(cell->argb.data()), cell->width, cell->height,
                     cell->width * 4, QImage::Format_ARGB32_Premultiplied);
  painter.save();
  if (density != 1) painter.scale(1 / density, 1 / density);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (classic && !look.speed_button) {
    painter.fillRect(QRect(at, image.size()), QtColorOf(colors.btn_face));
  }
  painter.drawImage(at, image);
  painter.restore();
}

void PaintPicture(QPainter& painter, const QWidget& widget, const TBitmap* picture, bool center,
                  double density) {
  if (picture == nullptr || picture->Empty()) return;
  // Held for the whole paint: the views below point into these pixels.
  const std::shared_ptr<const TImageData> image = picture->SharedImage();
  const QSize size = InPixelsOf(widget.rect(), density).size();
  const QPoint at =
      center ? QPoint((size.width() - image->width) / 2, (size.height() - image->height) / 2)
             : QPoint(0, 0);
  // The part of the picture that falls inside the widget, in picture coordinates.
  const QRect visible = QRect(-at, size).intersected(QRect(0, 0, image->width, image->height));
  if (visible.isEmpty()) return;

  painter.save();
  painter.setClipRect(widget.rect(), Qt::IntersectClip);
  if (density != 1) painter.scale(1 / density, 1 / density);
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (!HasPlainByteOrder(*image)) {
    TBitmap source;
    source.Assign(*picture);
    painter.drawImage(at + visible.topLeft(), ConvertedOpaque(source, visible));
  } else if (picture->AlphaFormat() != afIgnored && image->HasAlphaBytes()) {
    painter.drawImage(at, PixelView(*image, QImage::Format_ARGB32_Premultiplied));
  } else if (FourthBytesOpaque(*image, visible)) {
    painter.drawImage(at, PixelView(*image, QImage::Format_RGB32));
  } else {
    painter.drawImage(at + visible.topLeft(), ForcedOpaque(*image, visible));
  }
  painter.restore();
}

}  // namespace glyphstrip
