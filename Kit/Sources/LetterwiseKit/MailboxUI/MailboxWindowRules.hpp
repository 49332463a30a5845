#pragma once

// The mailbox window's decisions that need no widget: how far a window grows when its first
// document arrives, how its frame is written into the settings and read back, what its title
// says, and which row the reader moves to when the shown one leaves the list. Sizes are content
// sizes and rectangles have their origin at the top left, as Qt gives them.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Mailbox/SourceNode.hpp"

namespace letterwise {

struct WindowSize {
  double width = 0;
  double height = 0;

  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

struct WindowRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  WindowSize size() const { return {width, height}; }
  friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

struct MailboxWindowRules {
  // A new, empty window; the least a window can be; what the first document grows it to.
  static constexpr WindowSize compactSize{520, 360};
  static constexpr WindowSize minimumSize{480, 320};
  static constexpr WindowSize documentSize{1180, 720};

  struct Title {
    std::string text;
    // The one root's file, shown as the window's file; none for no root or several.
    std::optional<std::filesystem::path> representedURL;

    friend bool operator==(const Title&, const Title&) = default;
  };

  // "{{x, y}, {w, h}}", numbers in their shortest form.
  static std::string frameString(const WindowRect& rect);
  // The rectangle of such a text; none for anything else.
  static std::optional<WindowRect> rectFromString(std::string_view text);

  // The frame a window takes when its first document arrives, none when it stays as it is: a
  // window the user has sized (not within a point of the compact size) is never grown. The
  // size is the saved one when that is at least the document size, else the document size; the
  // centre stays where it was and the frame is kept inside the screen's available area.
  static std::optional<WindowRect> grownFrame(const WindowRect& current, const std::optional<WindowRect>& saved,
                                              const std::optional<WindowRect>& screen);

  // "Letterwise" without roots, the root's name for one, "<first> and <n> more" for several.
  static Title title(const std::vector<SourceNode>& nodes, const std::vector<std::int64_t>& roots);

  // The row to show once `shown` leaves the list: the visible row after it, else the one
  // before it, else none (and none when it is not listed).
  static std::optional<std::int64_t> nextAfterRemoval(const std::vector<std::int64_t>& visible,
                                                      std::int64_t shown);
};

}  // namespace letterwise
