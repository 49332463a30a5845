#pragma once

// The two appearances a view draws in, and the colour of each colour token in each of them
// when no palette of the running desktop decides it: the warning styles always, everything when
// printing (which draws light). Pure, so the values can be checked without a display.

#include <array>
#include <string_view>
#include <utility>

#include "LetterwiseKit/Model/Enum.hpp"
#include "LetterwiseKit/Platform/StyledText.hpp"

namespace letterwise {

enum class Appearance { light, dark };

// Components from 0 to 1 in sRGB.
struct Rgba {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  friend bool operator==(const Rgba&, const Rgba&) = default;
};

Rgba rgba(ColorToken token, Appearance appearance);

// The warning styles' colours and tints take their values from rgba whatever the palette;
// the semantic tokens follow the palette where there is one.
bool isWarningColor(ColorToken token);

template <>
struct EnumNames<Appearance> {
  static constexpr std::array<std::pair<Appearance, std::string_view>, 2> table{{
      {Appearance::light, "light"},
      {Appearance::dark, "dark"},
  }};
};

}  // namespace letterwise
