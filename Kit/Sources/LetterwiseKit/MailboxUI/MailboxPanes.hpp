#pragma once

// The decisions of the mailbox window's three panes that need no widget: the list's header,
// notice and empty texts, which rows' preview lines are wanted and when a scroll is too fast
// to want any, the sidebar's tree and cells, and the reader's match strip and card. The panes'
// widgets only show what these answer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"
#include "LetterwiseKit/Mailbox/MailboxModel.hpp"
#include "LetterwiseKit/Mailbox/SourceNode.hpp"
#include "LetterwiseKit/Render/BodyView.hpp"

namespace letterwise {

namespace MessageListTexts {

// "1 message", "1,234 messages"; "result" while the search filters the list.
std::string countLine(std::int64_t visible, bool searchFiltersList);
// "Opening…" while a source opens, "Listing 250 of 1,000 messages…" while batches are out,
// none when idle.
std::optional<std::string> progress(const MailboxModel& model);
// The centred label over an empty list, none when it is hidden: hidden without sources, with
// rows to show, and while anything is still opening or listing.
std::optional<std::string> empty(const MailboxModel& model);

// The row ids whose preview lines are wanted for the positions first..<first+length on screen
// of `visible`: those on screen top down, then `overscan` below top down, then `overscan`
// above, nearest first.
std::vector<std::int64_t> previewWish(const std::vector<std::int64_t>& visible, std::int64_t first,
                                      std::int64_t length, std::int64_t overscan);

}  // namespace MessageListTexts

// How fast the list moves during one scroll, from successive samples of the clock and the top
// of the visible area: fast beyond four visible heights a second. The first sample of a scroll
// never counts as fast.
class ScrollSpeed {
 public:
  static constexpr double fastHeightsPerSecond = 4;

  // Whether the move since the previous sample was fast; the sample becomes the previous one.
  bool isFast(double now, double top, double visibleHeight);
  void reset() { last_.reset(); }

 private:
  struct Sample {
    double time;
    double top;
  };
  std::optional<Sample> last_;
};

namespace SourcesTree {

// The item that stands above two or more sources for every message.
inline constexpr std::int64_t allMessages = -1;

// The items below `parent` (none: the top level): the roots, led by "All messages" when there
// are two or more; a node's children; nothing below "All messages".
std::vector<std::int64_t> children(const std::vector<std::int64_t>& roots, const std::vector<SourceNode>& nodes,
                                   std::optional<std::int64_t> parent);
bool isExpandable(const std::vector<SourceNode>& nodes, std::int64_t item);

struct Cell {
  std::string name;
  std::string symbol;
  std::int64_t count = 0;
  std::string countText;  // empty below 1
  std::string toolTip;
  std::string accessibilityLabel;

  friend bool operator==(const Cell&, const Cell&) = default;
};

// "Archive.MBOX" shows as "Archive"; a mailbox named just ".mbox" keeps its name.
std::string displayName(const SourceNode& node);
std::string_view symbol(SourceNode::Kind kind);
Cell cell(std::string name, std::string_view symbol, std::int64_t count, const std::optional<std::string>& fullName);
// The cell of an item: a node, or "All messages" with every row not removed.
Cell cell(const MailboxModel& model, std::int64_t item);

}  // namespace SourcesTree

namespace ReaderTexts {

// The match strip's text, none when it is hidden (nothing but white space searched, or no
// message shown).
std::optional<std::string> strip(std::string_view query, bool showingMessage, std::int64_t matchCount);
// Fixed in a window of one message, else as the reader last left it.
InspectorCard card(bool isSingleMessage, bool cardOpen);
// The switch's segment for the shown view; 0 for a view not offered.
int segment(BodyView shown, const std::vector<BodyView>& offered);

}  // namespace ReaderTexts

}  // namespace letterwise
