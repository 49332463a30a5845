#pragma once

// Small monochrome symbols by the names the views use ("paperclip", "folder", …). Each name
// maps through one table to an icon of the desktop's theme; where the theme has none (an
// offscreen run has no theme at all) the symbol is drawn here, so a view never shows a hole.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <optional>
#include <string_view>

namespace letterwise {

// The theme's name for a symbol, none for a name the table does not know.
std::optional<std::string_view> themeIconName(std::string_view symbol);

// The symbol `size` device-independent pixels square in one colour, for the device pixel
// ratio; made once per symbol, size, colour and ratio.
QPixmap symbolPixmap(std::string_view symbol, int size, const QColor& color, double devicePixelRatio = 1.0);

// The symbol as an icon in the palette's text colour, for buttons and item views.
QIcon symbolIcon(std::string_view symbol, const QColor& color);

}  // namespace letterwise
