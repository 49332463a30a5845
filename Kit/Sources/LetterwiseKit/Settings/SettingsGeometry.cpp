/*
 * Works out positions for highlight rings, popovers and settings windows, and turns window frames
 * into text and back. The functions keep no state and work only on the rectangles passed in, with
 * y growing downwards. A stored frame is read by parseFrame(), which rejects malformed text, while
 * isReachable() and pulledOnScreen() judge and correct a frame against the current screens.
 */
#include "LetterwiseKit/Settings/SettingsGeometry.hpp"

#include <algorithm>

namespace letterwise {

// A control at 10, 10 of 100 × 20 gets a ring at 6, 6 of 108 × 28.
SettingsRect highlightRingRect(const SettingsRect& control) {
  constexpr double grow = 4;
  return {control.x - grow, control.y - grow, control.width + 2 * grow, control.height + 2 * grow};
}

// Example: a 200 × 60 popover for a 40 × 20 anchor at 100, 50 starts at x 20, y -16. On a screen
// whose top is 0 that is too high, so y becomes 70 + 6 = 76.
SettingsPoint popoverOrigin(const SettingsRect& anchor, double width, double height, const SettingsRect& screen) {
  SettingsPoint origin{anchor.x + (anchor.width - width) / 2, anchor.y - popoverGap - height};
  if (screen.isEmpty()) return origin;
  if (origin.y < screen.y) origin.y = anchor.bottom() + popoverGap;
  // A popover wider than the screen keeps its left edge on it.
  origin.x = std::max(screen.x, std::min(origin.x, screen.right() - width));
  return origin;
}

}  // namespace letterwise

#include <charconv>

namespace letterwise {

namespace {

// The cast cuts off the fraction towards zero, so 12.9 is written as 12.
std::string whole(double value) { return std::to_string(static_cast<long long>(value)); }

// Reads an optionally signed whole number after optional spaces; advances `text`.
std::optional<double> number(std::string_view& text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  long long value = 0;
  // from_chars takes a minus sign but no plus, and stops at the first character that is not a
  // digit. "12.5" therefore reads as 12, and the next literal then fails on the dot.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc()) return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return static_cast<double>(value);
}

bool literal(std::string_view& text, std::string_view expected) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!text.starts_with(expected)) return false;
  text.remove_prefix(expected.size());
  return true;
}

}  // namespace

std::string frameString(const SettingsRect& frame) {
  return "{{" + whole(frame.x) + ", " + whole(frame.y) + "}, {" + whole(frame.width) + ", " + whole(frame.height) +
         "}}";
}

std::optional<SettingsRect> parseFrame(std::string_view text) {
  SettingsRect frame;
  std::optional<double> x, y, w, h;
  // Each step consumes what it matched, so the short-circuit order is the grammar itself. Spaces
  // may stand before any piece, but not inside "{{" or "}}".
  if (!literal(text, "{{") || !(x = number(text)) || !literal(text, ",") || !(y = number(text)) ||
      !literal(text, "}") || !literal(text, ",") || !literal(text, "{") || !(w = number(text)) || !literal(text, ",") ||
      !(h = number(text)) || !literal(text, "}}"))
    return std::nullopt;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (!text.empty()) return std::nullopt;
  frame = {*x, *y, *w, *h};
  if (frame.isEmpty()) return std::nullopt;
  return frame;
}

SettingsRect fittedFrame(const SettingsRect& current, double width, double contentHeight, double chrome) {
  return {current.x, current.y, width, chrome + contentHeight};
}

bool isReachable(const SettingsRect& frame, const std::vector<SettingsRect>& screens) {
  constexpr double strip = 20;
  constexpr double least = 40;
  for (const auto& screen : screens) {
    const double width = std::min(frame.right(), screen.right()) - std::max(frame.x, screen.x);
    // The whole 20 high strip must lie on one screen: a frame at y -5 on a screen starting at 0
    // has only 15 of it showing and fails.
    const double height = std::min(frame.y + strip, screen.bottom()) - std::max(frame.y, screen.y);
    if (width >= least && height >= strip) return true;
  }
  return false;
}

SettingsRect pulledOnScreen(const SettingsRect& frame, const std::vector<SettingsRect>& screens) {
  const SettingsRect* best = nullptr;
  double most = 0;
  for (const auto& screen : screens) {
    const double width = std::min(frame.right(), screen.right()) - std::max(frame.x, screen.x);
    const double height = std::min(frame.bottom(), screen.bottom()) - std::max(frame.y, screen.y);
    // Both sides must be tested, as two negative overlaps would multiply to a positive area. On
    // equal areas the earlier screen wins.
    if (width > 0 && height > 0 && width * height > most) {
      most = width * height;
      best = &screen;
    }
  }
  if (!best) return frame;
  SettingsRect pulled = frame;
  // The outer max puts the left edge first when the frame is too wide. A 300 wide frame at x 900
  // on a screen from 0 to 1000 moves to 700.
  pulled.x = std::max(best->x, std::min(frame.x, best->right() - frame.width));
  pulled.y = std::max(best->y, std::min(frame.y, best->bottom() - frame.height));
  return pulled;
}

std::optional<SettingsPoint> originBeside(double width, double height, const SettingsRect& other,
                                          const SettingsRect& screen) {
  constexpr double gap = 20;
  const double y = std::max(screen.y, std::min(other.y, screen.bottom() - height));
  // With other ending at 500 and the screen at 1000, a 450 wide window fits at x 520, while a 500
  // wide one would end at 1020 and tries the left side.
  if (other.right() + gap + width <= screen.right()) return SettingsPoint{other.right() + gap, y};
  if (other.x - gap - width >= screen.x) return SettingsPoint{other.x - gap - width, y};
  return std::nullopt;
}

}  // namespace letterwise
