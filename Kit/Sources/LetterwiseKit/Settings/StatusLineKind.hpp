#pragma once

#include "LetterwiseKit/Model/Enum.hpp"

namespace letterwise {

// What a pane's status line shows: words while something runs, a passing check mark after a
// success, a popover for a failure. The models that feed a status line name the kind without
// depending on the view that draws it, so it lives apart from StatusLine (StatusLine::Kind).
enum class StatusLineKind { progress, success, failure };

template <>
struct EnumNames<StatusLineKind> {
  using K = StatusLineKind;
  static constexpr std::array<std::pair<K, std::string_view>, 3> table{{
      {K::progress, "progress"},
      {K::success, "success"},
      {K::failure, "failure"},
  }};
};

}  // namespace letterwise
