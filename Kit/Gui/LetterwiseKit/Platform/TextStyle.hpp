#pragma once

// Fonts as the views and printing draw them. One point of the styled text is one
// device-independent pixel, so text keeps the size it was designed at whatever DPI Qt assumes
// (Qt's own points would make 13 pt text 17 px on a 96-dpi screen).

#include <QFont>
#include <QString>
#include <array>
#include <string_view>
#include <utility>

#include "LetterwiseKit/Model/Enum.hpp"
#include "LetterwiseKit/Platform/StyledText.hpp"

namespace letterwise {

// The shared sizes of text outside rendered messages: labels, buttons, panels.
enum class TextStyle { body, callout, small, title3 };

// 13, 12, 11 and 15.
double pointSize(TextStyle style);

// The application's font family; the fixed-pitch family stands for `monospaced`.
QFont qtFont(const Font& font);
QFont qtFont(TextStyle style, FontWeight weight = FontWeight::regular, FontFamily family = FontFamily::system);

template <>
struct EnumNames<TextStyle> {
  static constexpr std::array<std::pair<TextStyle, std::string_view>, 4> table{{
      {TextStyle::body, "body"},
      {TextStyle::callout, "callout"},
      {TextStyle::small, "small"},
      {TextStyle::title3, "title3"},
  }};
};

}  // namespace letterwise
