#pragma once

// The controls that one pane can ask the settings window to reveal in another.

#include <array>
#include <string_view>
#include <utility>

#include "LetterwiseKit/Model/Enum.hpp"

namespace letterwise {

enum class SettingsControl {
  emlChoice,    // the double-click and preview choice of the Mail Files pane
  doubleClick,  // the Mail Files pane's "Double-click opens:" control
};

template <>
struct EnumNames<SettingsControl> {
  static constexpr std::array<std::pair<SettingsControl, std::string_view>, 2> table{{
      {SettingsControl::emlChoice, "emlChoice"},
      {SettingsControl::doubleClick, "doubleClick"},
  }};
};

}  // namespace letterwise
