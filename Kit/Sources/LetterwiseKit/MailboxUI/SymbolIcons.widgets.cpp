/*
 * Turns a symbol name into a pixmap, taken from the desktop theme's icon where there is one and
 * drawn from paths otherwise. symbolPixmap looks in a cache that lives as long as the process,
 * then takes one of the two routes and keeps the result; symbolIcon is built on it. Both routes
 * fill a transparent square of the same pixel size, so the caller need not know which one ran. The
 * cache has no lock and QPixmap belongs to the GUI thread, so calls must stay there.
 */
#include "LetterwiseKit/MailboxUI/SymbolIcons.hpp"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>
#include <utility>

namespace letterwise {

namespace {

// tray and tray.full share a theme icon, so they look different only when drawn here.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> themeNames{{
    {"paperclip", "mail-attachment"},
    {"exclamationmark.triangle.fill", "dialog-warning"},
    {"xmark.octagon.fill", "dialog-error"},
    {"envelope", "mail-read"},
    {"tray", "mail-folder-inbox"},
    {"tray.full", "mail-folder-inbox"},
    {"folder", "folder"},
    {"arrow.up.arrow.down.circle", "view-sort-ascending"},
}};

// Drawn on a 16-unit grid, scaled to the pixmap.
void drawSymbol(QPainter& p, std::string_view symbol, const QColor& color) {
  // Widths are in grid units too: on a 32-pixel pixmap the scale is 2 and this stroke is 2.8
  // pixels wide.
  QPen pen(color, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  if (symbol == "paperclip") {
    QPainterPath clip;
    clip.moveTo(10.5, 5);
    clip.lineTo(10.5, 11.5);
    // Angles start at three o'clock and a negative sweep runs clockwise, so this half circle goes
    // from (10.5, 11.5) round the bottom to (5.5, 11.5), where the next line starts.
    clip.arcTo(5.5, 9, 5, 5, 0, -180);
    clip.lineTo(5.5, 4);
    clip.arcTo(5.5, 1.5, 3.5, 3.5, 180, -180);
    clip.lineTo(9, 11);
    clip.arcTo(7, 10, 2, 2, 0, -180);
    clip.lineTo(7, 5);
    p.drawPath(clip);
  } else if (symbol == "exclamationmark.triangle.fill") {
    QPainterPath triangle;
    triangle.moveTo(8, 1.5);
    triangle.lineTo(15, 14.5);
    triangle.lineTo(1, 14.5);
    triangle.closeSubpath();
    p.fillPath(triangle, color);
    // The mark is white whatever the symbol's colour, so that it stands out from the filled shape.
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 6), QPointF(8, 10));
    p.drawPoint(QPointF(8, 12.5));
  } else if (symbol == "xmark.octagon.fill") {
    QPolygonF octagon;
    for (int i = 0; i < 8; ++i) {
      // Starting at 22.5 degrees gives flat sides instead of corners at the top, bottom, left and
      // right: the first and last corners are near (14.5, 10.7) and (14.5, 5.3), a vertical right
      // edge.
      const double angle = (22.5 + 45.0 * i) * M_PI / 180.0;
      octagon << QPointF(8 + 7 * std::cos(angle), 8 + 7 * std::sin(angle));
    }
    QPainterPath shape;
    shape.addPolygon(octagon);
    p.fillPath(shape, color);
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
  } else if (symbol == "envelope") {
    p.drawRoundedRect(QRectF(1.5, 3.5, 13, 9), 1.5, 1.5);
    p.drawPolyline(QPolygonF{QPointF(2, 4.5), QPointF(8, 9), QPointF(14, 4.5)});
  } else if (symbol == "tray" || symbol == "tray.full") {
    QPainterPath tray;
    tray.moveTo(1.5, 9);
    tray.lineTo(1.5, 13.5);
    tray.lineTo(14.5, 13.5);
    tray.lineTo(14.5, 9);
    // Each moveTo back to the left rim starts a new subpath: first the notched lip, then the
    // sloping back.
    tray.moveTo(1.5, 9);
    tray.lineTo(5.5, 9);
    tray.lineTo(6.5, 11);
    tray.lineTo(9.5, 11);
    tray.lineTo(10.5, 9);
    tray.lineTo(14.5, 9);
    tray.moveTo(1.5, 9);
    tray.lineTo(3.5, 3);
    tray.lineTo(12.5, 3);
    tray.lineTo(14.5, 9);
    p.drawPath(tray);
    if (symbol == "tray.full") {
      p.drawLine(QPointF(5, 5), QPointF(11, 5));
      p.drawLine(QPointF(4.5, 7), QPointF(11.5, 7));
    }
  } else if (symbol == "folder") {
    QPainterPath folder;
    folder.moveTo(1.5, 13.5);
    folder.lineTo(1.5, 3);
    folder.lineTo(6, 3);
    folder.lineTo(7.5, 4.5);
    folder.lineTo(14.5, 4.5);
    folder.lineTo(14.5, 13.5);
    folder.closeSubpath();
    p.drawPath(folder);
    p.drawLine(QPointF(1.5, 6.5), QPointF(14.5, 6.5));
  } else if (symbol == "arrow.up.arrow.down.circle") {
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.drawLine(QPointF(6, 4.5), QPointF(6, 11));
    p.drawPolyline(QPolygonF{QPointF(4, 6.5), QPointF(6, 4.5), QPointF(8, 6.5)});
    p.drawLine(QPointF(10, 5), QPointF(10, 11.5));
    p.drawPolyline(QPolygonF{QPointF(8, 9.5), QPointF(10, 11.5), QPointF(12, 9.5)});
  } else {
    // A name without a drawing still gets a plain circle.
    p.drawEllipse(QRectF(3, 3, 10, 10));
  }
}

// The theme's icon recoloured to one colour, as the symbols are.
QPixmap tinted(const QIcon& icon, int pixels, const QColor& color) {
  QPixmap pixmap = icon.pixmap(QSize(pixels, pixels));
  QPixmap out(pixels, pixels);
  // A new QPixmap has undefined contents, and the composition below depends on its alpha.
  out.fill(Qt::transparent);
  QPainter p(&out);
  // The icon may come back smaller than asked for, so it is stretched over the whole square.
  p.drawPixmap(QRect(0, 0, pixels, pixels), pixmap);
  // SourceIn keeps the fill only as far as the pixels already there are opaque: the icon's outline
  // and soft edges stay, its own colours go.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(out.rect(), color);
  return out;
}

}  // namespace

std::optional<std::string_view> themeIconName(std::string_view symbol) {
  for (const auto& [name, theme] : themeNames)
    if (name == symbol) return theme;
  return std::nullopt;
}

QPixmap symbolPixmap(std::string_view symbol, int size, const QColor& color, double devicePixelRatio) {
  static QHash<QString, QPixmap> made;
  // The colour enters as its number with alpha: opaque black "folder" at size 16 and ratio 2 is
  // "folder/16/4278190080/2".
  const QString key = QString::fromUtf8(symbol.data(), static_cast<qsizetype>(symbol.size())) + '/' +
                      QString::number(size) + '/' + QString::number(color.rgba()) + '/' +
                      QString::number(devicePixelRatio);
  if (auto found = made.constFind(key); found != made.constEnd()) return *found;

  // Rounded up so that a fractional ratio loses no pixel: 15 at 1.25 is 18.75, thus 19. The floor
  // of 1 keeps the pixmap paintable for a size of 0.
  const int pixels = std::max(1, static_cast<int>(std::ceil(size * devicePixelRatio)));
  QPixmap pixmap;
  const std::optional<std::string_view> theme = themeIconName(symbol);
  QIcon themed;
  if (theme) themed = QIcon::fromTheme(QString::fromUtf8(theme->data(), static_cast<qsizetype>(theme->size())));
  if (!themed.isNull()) {
    pixmap = tinted(themed, pixels, color);
  } else {
    pixmap = QPixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    // This painter ends with the block, before the pixmap is changed and copied into the cache.
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(pixels / 16.0, pixels / 16.0);
    drawSymbol(p, symbol, color);
  }
  // Set only after painting; set earlier, it would scale the painter a second time.
  pixmap.setDevicePixelRatio(devicePixelRatio);
  // The few symbols, sizes and colours of a session; a theme change is not worth a bound.
  made.insert(key, pixmap);
  return pixmap;
}

QIcon symbolIcon(std::string_view symbol, const QColor& color) {
  QIcon icon;
  // Made at ratio 1, these are 16 and 32 real pixels, from which QIcon picks by the size asked
  // for.
  for (int size : {16, 32}) icon.addPixmap(symbolPixmap(symbol, size, color));
  return icon;
}

}  // namespace letterwise
