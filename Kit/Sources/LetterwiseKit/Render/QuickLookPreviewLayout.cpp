/*
 * Works out the preview's rectangles from the bottom edge up and turns each one over as it is
 * stored. Height is taken by the bar and its line first, then by the strip, and the message gets
 * what is left, down to zero.
 */
#include "LetterwiseKit/Render/QuickLookPreviewLayout.hpp"

#include <algorithm>
#include <cmath>

namespace letterwise {

namespace {

// The rectangle is designed with y growing upwards from the bottom of a height of `height`.
PreviewRect flipped(PreviewRect rect, double height) {
  // The new y is the old upper edge measured from the top: in a height of 300, y 260 with height
  // 40 becomes 0.
  rect.y = height - rect.y - rect.height;
  return rect;
}

}  // namespace

QuickLookPreviewLayout QuickLookPreviewLayout::make(const Input& input) {
  const double w = input.width;
  const double h = input.height;
  QuickLookPreviewLayout layout;
  layout.bar = flipped({0, h - barHeight, w, barHeight}, h);
  layout.separator = flipped({0, h - barHeight - 1, w, 1}, h);

  const double content = std::max(h - barHeight - 1, 0.0);
  const double strip = input.warningsVisible || input.bodySwitchVisible ? std::min(content, stripHeight) : 0;
  const PreviewSize fit = input.bodySwitchVisible ? input.bodySwitch : PreviewSize{};
  // Width kept for the switch and its margin: a switch of 180 in a width of 200 is cut to 176, so
  // 188 is reserved and the warnings get 12.
  const double reserved =
      input.bodySwitchVisible ? std::min(fit.width, std::max(w - 2 * switchRightMargin, 0.0)) + switchRightMargin : 0;

  layout.bodySwitch = flipped({w - reserved, content - strip + std::round((strip - fit.height) / 2),
                               std::max(reserved - switchRightMargin, 0.0), fit.height},
                              h);
  layout.warnings = flipped({0, content - strip, std::max(w - reserved, 0.0), strip}, h);
  layout.message = flipped({0, 0, w, content - strip}, h);
  layout.detail = flipped({0, 0, w, content}, h);

  const PreviewSize s = input.switcher;
  // Turned over within barHeight, not h, since this rectangle is relative to the bar.
  layout.switcher =
      flipped({std::max(std::round((w - s.width) / 2), switcherMinMargin), std::round((barHeight - s.height) / 2),
               std::min(s.width, std::max(switcherAvailableWidth(w), 0.0)), s.height},
              barHeight);
  return layout;
}

}  // namespace letterwise
