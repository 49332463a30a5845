/*
 * Turns a colour token into a QColor, from the palette when there is one and from the token's
 * fixed values otherwise. The palette's window colour decides between light and dark, and that
 * choice selects the fixed values for warning colours and for tokens without a case of their own.
 * The overload that takes a Color builds on the token overload and adds the alpha. Palette reads
 * use the Active group, so these colours stay the same when a window loses focus.
 */
#include "LetterwiseKit/Platform/TextColors.hpp"

namespace letterwise {

namespace {

QColor fromRgba(const Rgba& value) { return QColor::fromRgbF(value.red, value.green, value.blue, value.alpha); }

// `fraction` of the way from the base colour to the text colour, opaque.
QColor blend(const QPalette& palette, double fraction) {
  const QColor text = palette.color(QPalette::Active, QPalette::Text);
  const QColor base = palette.color(QPalette::Active, QPalette::Base);
  // Linear per channel: with text 0, base 1 and fraction 0.2 the result is 1 + (0 - 1) * 0.2 =
  // 0.8.
  auto mix = [&](double a, double b) { return b + (a - b) * fraction; };
  return QColor::fromRgbF(mix(text.redF(), base.redF()), mix(text.greenF(), base.greenF()),
                          mix(text.blueF(), base.blueF()));
}

bool isLabel(ColorToken token) {
  return token == ColorToken::label || token == ColorToken::secondaryLabel || token == ColorToken::tertiaryLabel ||
         token == ColorToken::quaternaryLabel;
}

}  // namespace

Appearance appearanceOf(const QPalette* palette) {
  if (!palette) return Appearance::light;
  // Qt's lightness runs from 0 to 255, so 127 counts as dark and 128 as light.
  return palette->color(QPalette::Active, QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

QColor qtColor(ColorToken token, const QPalette* palette) {
  const Appearance appearance = appearanceOf(palette);
  // This return also covers the null palette, so the cases below may dereference it.
  if (!palette || isWarningColor(token)) return fromRgba(rgba(token, appearance));
  switch (token) {
    case ColorToken::label:
      return palette->color(QPalette::Active, QPalette::Text);
    case ColorToken::secondaryLabel:
      return palette->color(QPalette::Active, QPalette::PlaceholderText);
    case ColorToken::tertiaryLabel:
      return blend(*palette, 0.4);
    case ColorToken::quaternaryLabel:
      return blend(*palette, 0.2);
    case ColorToken::separator:
      return blend(*palette, 0.18);
    case ColorToken::link:
      return palette->color(QPalette::Active, QPalette::Link);
    case ColorToken::textBackground:
      return palette->color(QPalette::Active, QPalette::Base);
    case ColorToken::windowBackground:
      return palette->color(QPalette::Active, QPalette::Window);
    case ColorToken::accent:
      return palette->color(QPalette::Active, QPalette::Highlight);
    default:
      return fromRgba(rgba(token, appearance));
  }
}

QColor qtColor(const Color& color, const QPalette* palette) {
  if (color.alpha == 1) return qtColor(color.token, palette);
  // The fainter labels are the label's hue at a lower alpha; a palette gives them as opaque
  // blends, which would take the given alpha a second time and all but vanish.
  QColor qt = palette && isLabel(color.token) ? palette->color(QPalette::Active, QPalette::Text)
                                              : qtColor(color.token, palette);
  // Replaces the alpha the colour came with; it does not multiply the two.
  qt.setAlphaF(static_cast<float>(color.alpha));
  return qt;
}

}  // namespace letterwise
