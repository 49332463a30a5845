#pragma once

// Where the settings kit puts what it draws over other views, as plain rectangles with y
// growing downwards, so the rules are tested without widgets.

#include <optional>

namespace letterwise {

struct SettingsRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double right() const { return x + width; }
  double bottom() const { return y + height; }
  bool isEmpty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const SettingsRect&, const SettingsRect&) = default;
};

struct SettingsPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const SettingsPoint&, const SettingsPoint&) = default;
};

// The ring around a control: the control's rectangle in the container's coordinates, grown
// by 4 on every side so that it circles the control without covering it.
SettingsRect highlightRingRect(const SettingsRect& control);

// Gap between a popover and the control it points at.
inline constexpr double popoverGap = 6;

// Where a popover of `width` × `height` goes for an anchor at `anchor` (screen coordinates):
// centred above it, shifted sideways to stay on `screen`; below it when there is no room above.
// Without a screen (empty rectangle) nothing is shifted.
SettingsPoint popoverOrigin(const SettingsRect& anchor, double width, double height, const SettingsRect& screen);

}  // namespace letterwise

#include <string>
#include <string_view>
#include <vector>

namespace letterwise {

// A window frame as the settings keep it: "{{x, y}, {w, h}}", whole numbers.
std::string frameString(const SettingsRect& frame);
// None for anything else, or a frame without area.
std::optional<SettingsRect> parseFrame(std::string_view text);

// The frame that fits a window to content of `contentHeight` below `chrome` (the toolbar): the
// top-left corner stays, only the bottom edge moves.
SettingsRect fittedFrame(const SettingsRect& current, double width, double contentHeight, double chrome);

// Whether a window at `frame` can be reached: a strip along its top, at least 40 wide and 20
// high, lies on one of `screens`. A frame kept from a screen that is gone is not.
bool isReachable(const SettingsRect& frame, const std::vector<SettingsRect>& screens);

// `frame` moved onto whichever of `screens` holds most of it, so that no part of it lies off
// that screen; a frame larger than the screen keeps its top-left corner on it. Unchanged when
// no screen holds any of it.
SettingsRect pulledOnScreen(const SettingsRect& frame, const std::vector<SettingsRect>& screens);

// Where a window of `width` × `height` goes so as not to cover `other`: beside it on the right,
// else on the left, 20 apart, its top level with other's but kept on `screen`; none when
// neither side has room.
std::optional<SettingsPoint> originBeside(double width, double height, const SettingsRect& other,
                                          const SettingsRect& screen);

}  // namespace letterwise
