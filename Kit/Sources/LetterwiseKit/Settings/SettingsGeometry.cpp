#include "LetterwiseKit/Settings/SettingsGeometry.hpp"

#include <algorithm>

namespace letterwise {

SettingsRect highlightRingRect(const SettingsRect& control) {
  constexpr double grow = 4;
  return {control.x - grow, control.y - grow, control.width + 2 * grow, control.height + 2 * grow};
}

SettingsPoint popoverOrigin(const SettingsRect& anchor, double width, double height, const SettingsRect& screen) {
  SettingsPoint origin{anchor.x + (anchor.width - width) / 2, anchor.y - popoverGap - height};
  if (screen.isEmpty()) return origin;
  if (origin.y < screen.y) origin.y = anchor.bottom() + popoverGap;
  // A popover wider than the screen keeps its left edge on it.
  origin.x = std::max(screen.x, std::min(origin.x, screen.right() - width));
  return origin;
}

}  // namespace letterwise
