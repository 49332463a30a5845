#pragma once

// The two looks of a flag: red for what could run code on the reader's machine, orange for
// everything else that merely looks wrong.

#include <array>
#include <string_view>
#include <utility>

#include "LetterwiseKit/Analysis/Flag.hpp"
#include "LetterwiseKit/Model/Enum.hpp"
#include "LetterwiseKit/Platform/StyledText.hpp"

namespace letterwise {

enum class WarningStyle { runsCode, suspicious };

namespace Warning {

// "⚠︎" (with the text presentation selector) or "⚑".
std::string_view icon(WarningStyle style);
// The strong colour of the icon and badges, and the light background of boxes and badges.
Color color(WarningStyle style);
Color tint(WarningStyle style);

// Executables, macros and archives holding executables run code; every other flag is suspicious.
WarningStyle style(Flag::Kind kind);

}  // namespace Warning

template <>
struct EnumNames<WarningStyle> {
  static constexpr std::array<std::pair<WarningStyle, std::string_view>, 2> table{{
      {WarningStyle::runsCode, "runsCode"},
      {WarningStyle::suspicious, "suspicious"},
  }};
};

}  // namespace letterwise
