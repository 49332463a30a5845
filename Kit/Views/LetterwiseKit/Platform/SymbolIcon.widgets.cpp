/*
 * Looks a symbol up by name and turns it into an icon or a pixmap, from the desktop theme if it
 * has the icon and otherwise from our own picture. Tinting uses the picture as a stencil, so only
 * its transparency survives. drawnIcon stands apart from the lookup and paints with the caller's
 * function.
 */
#include "LetterwiseKit/Platform/SymbolIcon.hpp"

#include <QPainter>
#include <QPalette>

#include "LetterwiseKit/Platform/SymbolNames.hpp"

namespace letterwise {

namespace {

QString ownPicture(const SymbolName& name) {
  return QString::fromUtf8(symbolResourceFolder.data(), static_cast<qsizetype>(symbolResourceFolder.size())) +
         QString::fromUtf8(name.resource.data(), static_cast<qsizetype>(name.resource.size()));
}

QPixmap tinted(const QIcon& icon, int size, const QColor& tint, qreal ratio) {
  QPixmap shape = icon.pixmap(QSize(size, size), ratio);
  // A painter cannot open a null pixmap, so a missing picture goes back as it is.
  if (shape.isNull()) return shape;
  QPainter painter(&shape);
  // SourceIn takes the colour from the fill and scales it by the alpha already there, so soft
  // edges stay soft and empty pixels stay empty.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(QRect(QPoint(0, 0), shape.size()), tint);
  return shape;
}

QIcon themeOrOwn(const SymbolName& name) {
  const QString theme = QString::fromUtf8(name.freedesktop.data(), static_cast<qsizetype>(name.freedesktop.size()));
  if (QIcon::hasThemeIcon(theme)) return QIcon::fromTheme(theme);
  return QIcon(ownPicture(name));
}

}  // namespace

QIcon symbolIcon(std::string_view symbol, std::optional<QColor> tint, const QPalette* palette) {
  const auto name = symbolNamed(symbol);
  if (!name) return {};
  const QString theme = QString::fromUtf8(name->freedesktop.data(), static_cast<qsizetype>(name->freedesktop.size()));
  // Without a tint the theme's icon keeps its own colours; with one, even a theme icon is
  // recoloured below.
  if (QIcon::hasThemeIcon(theme) && !tint) return QIcon::fromTheme(theme);
  const QColor colour =
      tint ? *tint : (palette ? palette->color(QPalette::WindowText) : QPalette().color(QPalette::WindowText));
  const QIcon source = themeOrOwn(*name);
  QIcon icon;
  for (int size : {16, 24, 32, 48}) icon.addPixmap(tinted(source, size, colour, 1));
  return icon;
}

QPixmap tintedSymbol(std::string_view symbol, int size, const QColor& tint, qreal devicePixelRatio) {
  const auto name = symbolNamed(symbol);
  if (!name) return {};
  return tinted(themeOrOwn(*name), size, tint, devicePixelRatio);
}

QIcon drawnIcon(const QPen& pen, const std::function<void(QPainter&)>& draw) {
  QIcon icon;
  for (int scale : {1, 2}) {
    QPixmap pixmap(16 * scale, 16 * scale);
    // At scale 2 the pixmap is 32 pixels wide but still 16 units to the painter, so `draw` uses
    // the same coordinates both times.
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(pen);
    draw(painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace letterwise
