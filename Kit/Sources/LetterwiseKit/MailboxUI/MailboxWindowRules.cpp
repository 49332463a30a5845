/*
 * Calculates window frames, titles and the next row from plain values, without keeping any state.
 * A frame becomes text through frameString and returns through rectFromString, so the two must
 * agree on the format. When a window grows, only the size of a saved frame is used; the position
 * follows from the current frame and the screen.
 */
#include "LetterwiseKit/MailboxUI/MailboxWindowRules.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace letterwise {

namespace {

// Without a format argument, to_chars writes the shortest text that reads back as the same double,
// whatever the locale. That takes at most 24 characters, so the buffer suffices.
std::string number(double value) {
  if (value == 0) value = 0;  // no "-0"
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Reads the numbers of the text in order, skipping braces, commas and spaces; at most `count`.
std::optional<std::vector<double>> numbers(std::string_view text, std::size_t count) {
  std::vector<double> values;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '{' || c == '}' || c == ',' || c == ' ') {
      ++at;
      continue;
    }
    // Tested before reading, so a surplus number refuses the text instead of being dropped.
    if (values.size() == count) return std::nullopt;
    double value = 0;
    const auto result = std::from_chars(text.data() + at, text.data() + text.size(), value);
    // from_chars also accepts "inf" and "nan", which are no use as coordinates.
    if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    values.push_back(value);
    at = static_cast<std::size_t>(result.ptr - text.data());
  }
  if (values.size() != count) return std::nullopt;
  return values;
}

bool near(double a, double b) { return std::abs(a - b) <= 1; }

}  // namespace

std::string MailboxWindowRules::frameString(const WindowRect& rect) {
  return "{{" + number(rect.x) + ", " + number(rect.y) + "}, {" + number(rect.width) + ", " + number(rect.height) +
         "}}";
}

std::optional<WindowRect> MailboxWindowRules::rectFromString(std::string_view text) {
  // Four numbers of up to 24 characters and 12 of punctuation make 108, well within the limit.
  if (text.size() > 200 || !text.starts_with("{{") || !text.ends_with("}}")) return std::nullopt;
  const auto values = numbers(text, 4);
  if (!values) return std::nullopt;
  return WindowRect{(*values)[0], (*values)[1], (*values)[2], (*values)[3]};
}

std::optional<WindowRect> MailboxWindowRules::grownFrame(const WindowRect& current,
                                                         const std::optional<WindowRect>& saved,
                                                         const std::optional<WindowRect>& screen) {
  if (!near(current.width, compactSize.width) || !near(current.height, compactSize.height)) return std::nullopt;
  WindowSize size = documentSize;
  // Both sides must reach the document size; a saved frame that is wide enough but too low is
  // passed over whole.
  if (saved && saved->width >= documentSize.width && saved->height >= documentSize.height) size = saved->size();
  // Half of the growth goes to each side. From 520 by 360 at (400, 300) to 1180 by 720, the origin
  // moves by 330 and 180 to (70, 120).
  WindowRect frame{current.x - (size.width - current.width) / 2, current.y - (size.height - current.height) / 2,
                   size.width, size.height};
  if (screen) {
    // The size is cut to the screen before the position is limited. Otherwise the largest allowed
    // x could lie left of the screen's own edge and push the frame out.
    frame.width = std::min(frame.width, screen->width);
    frame.height = std::min(frame.height, screen->height);
    frame.x = std::min(std::max(frame.x, screen->x), screen->x + screen->width - frame.width);
    frame.y = std::min(std::max(frame.y, screen->y), screen->y + screen->height - frame.height);
  }
  return frame;
}

MailboxWindowRules::Title MailboxWindowRules::title(const std::vector<SourceNode>& nodes,
                                                    const std::vector<std::int64_t>& roots) {
  // Roots outside the node range are skipped, and the title counts what remains: three roots with
  // one out of range read "and 1 more".
  std::vector<const SourceNode*> shown;
  for (std::int64_t root : roots)
    if (root >= 0 && static_cast<std::size_t>(root) < nodes.size()) shown.push_back(&nodes[static_cast<std::size_t>(root)]);
  if (shown.empty()) return {"Letterwise", std::nullopt};
  if (shown.size() == 1) return {shown.front()->displayName(), shown.front()->url};
  return {shown.front()->displayName() + " and " + std::to_string(shown.size() - 1) + " more", std::nullopt};
}

std::optional<std::int64_t> MailboxWindowRules::nextAfterRemoval(const std::vector<std::int64_t>& visible,
                                                                 std::int64_t shown) {
  // Needs the list as it was before the removal, since the neighbours are found from the row's own
  // place. In 4, 7, 9 the row after 7 is 9, and 9 falls back to 7.
  const auto at = std::find(visible.begin(), visible.end(), shown);
  if (at == visible.end()) return std::nullopt;
  if (at + 1 != visible.end()) return *(at + 1);
  if (at != visible.begin()) return *(at - 1);
  return std::nullopt;
}

}  // namespace letterwise
