#pragma once

// Symbols as pictures: the desktop theme's icon for the symbol, or our own picture of it.

#include <QColor>
#include <QIcon>
#include <QPen>
#include <QPixmap>
#include <functional>
#include <optional>
#include <string_view>

class QPainter;
class QWidget;

namespace letterwise {

// The theme's icon when the theme has it, else our picture tinted `tint`, or the widget text
// colour of `palette` without a tint (our pictures are drawn in black). An unknown symbol gives
// a null icon.
QIcon symbolIcon(std::string_view symbol, std::optional<QColor> tint = std::nullopt, const QPalette* palette = nullptr);

// The symbol `size` pixels square, every drawn pixel in `tint`: for the small signs (status
// tones, the lock) that take a colour whatever the theme draws.
QPixmap tintedSymbol(std::string_view symbol, int size, const QColor& tint, qreal devicePixelRatio = 1);

// A 16-point icon that `draw` paints with `pen`, at the normal and the double pixel ratio: for
// the few small pictures that no theme has a name for.
QIcon drawnIcon(const QPen& pen, const std::function<void(QPainter&)>& draw);

}  // namespace letterwise
