#pragma once

// Where the one-message preview puts its parts: a 40-point bar at the top with the pane switcher
// centred in it, a one-point line under it, then either a strip (the warnings line at the left,
// the body-view switch at the right) above the message, or a detail pane in the strip's place
// as well. Rectangles are top-left based, as Qt places widgets; each is rounded before it is
// turned over from the bottom-left geometry it is designed in, and never rounded again.

namespace letterwise {

struct PreviewSize {
  double width = 0;
  double height = 0;

  friend bool operator==(const PreviewSize&, const PreviewSize&) = default;
};

struct PreviewRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  friend bool operator==(const PreviewRect&, const PreviewRect&) = default;
};

struct QuickLookPreviewLayout {
  static constexpr double barHeight = 40;
  static constexpr double stripHeight = 30;
  static constexpr double switchRightMargin = 12;
  static constexpr double switcherMinMargin = 8;

  struct Input {
    double width = 0;
    double height = 0;
    bool warningsVisible = false;
    bool bodySwitchVisible = false;
    PreviewSize bodySwitch;  // its fitting size
    PreviewSize switcher;    // its fitting size at the size it is shown in
  };

  PreviewRect bar;
  PreviewRect separator;
  PreviewRect warnings;
  PreviewRect bodySwitch;
  PreviewRect message;
  PreviewRect detail;
  PreviewRect switcher;  // within the bar

  friend bool operator==(const QuickLookPreviewLayout&, const QuickLookPreviewLayout&) = default;

  static QuickLookPreviewLayout make(const Input& input);
  // The switcher turns small when its regular size is wider than this.
  static double switcherAvailableWidth(double width) { return width - 2 * switcherMinMargin; }
  static bool switcherIsSmall(double width, double regularWidth) {
    return regularWidth > switcherAvailableWidth(width);
  }
};

}  // namespace letterwise
