#pragma once

// Colour tokens resolved for the appearance a view draws in. With a palette, the semantic
// tokens take its roles (label the text colour, secondary the placeholder text, link the link
// colour, the backgrounds Base and Window, accent the highlight) and the fainter labels and
// the separator are blends of the text colour into the base; the warning colours keep their
// own values for the palette's appearance. Without a palette (printing) every token takes its
// light value.

#include <QColor>
#include <QPalette>

#include "LetterwiseKit/Platform/StyledText.hpp"
#include "LetterwiseKit/Render/Appearance.hpp"

namespace letterwise {

// Dark when the window colour's lightness is below 128; no palette is light.
Appearance appearanceOf(const QPalette* palette);

QColor qtColor(ColorToken token, const QPalette* palette);
// The token's colour at the colour's alpha when it has one below 1 (a label token then takes the
// palette's text colour, the hue all labels share).
QColor qtColor(const Color& color, const QPalette* palette);

}  // namespace letterwise
