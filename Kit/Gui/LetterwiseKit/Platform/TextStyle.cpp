/*
 * Maps the kit's font descriptions to QFont. The TextStyle overload fills a Font with the style's
 * size and hands it to the Font overload, so family, rounding and weight are settled in one place.
 */
#include "LetterwiseKit/Platform/TextStyle.hpp"

#include <QFontDatabase>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>

namespace letterwise {

namespace {

QFont::Weight qtWeight(FontWeight weight) {
  switch (weight) {
    case FontWeight::regular:
      return QFont::Normal;
    case FontWeight::medium:
      return QFont::Medium;
    case FontWeight::semibold:
      return QFont::DemiBold;
    case FontWeight::bold:
      return QFont::Bold;
  }
  // Reached only by a value outside the enumerators, which is drawn as regular.
  return QFont::Normal;
}

}  // namespace

double pointSize(TextStyle style) {
  switch (style) {
    case TextStyle::body:
      return 13;
    case TextStyle::callout:
      return 12;
    case TextStyle::small:
      return 11;
    case TextStyle::title3:
      return 15;
  }
  return 13;
}

// Starts from a system or application font and overrides size, weight and slant. Halves round away
// from zero, so 12.5 becomes 13 pixels; the floor of 1 matters because Qt refuses a pixel size of
// zero or less.
QFont qtFont(const Font& font) {
  QFont qt = font.family == FontFamily::monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                                   : QGuiApplication::font();
  // Pixel sizes are whole numbers; renderers use whole points (a size a point smaller than a
  // whole base size stays whole).
  qt.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pointSize))));
  qt.setWeight(qtWeight(font.weight));
  qt.setItalic(font.italic);
  return qt;
}

QFont qtFont(TextStyle style, FontWeight weight, FontFamily family) {
  return qtFont(Font{family, pointSize(style), weight, false});
}

}  // namespace letterwise
