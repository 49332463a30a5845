/*
 * Computes the texts, row orders and choices that the list, sidebar and reader display, from the
 * model and plain values. ScrollSpeed alone keeps state, the sample of its previous call; the rest
 * are functions of their arguments. Sidebar items are indexes into the node vector, with -1 for
 * the row above all sources, so they are checked against the vector's range before use. A cell for
 * an item is assembled from the node's name, kind and count by the plainer overload.
 */
#include "LetterwiseKit/MailboxUI/MailboxPanes.hpp"

#include <algorithm>
#include <cmath>

#include "LetterwiseKit/Mailbox/MailboxSearch.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"

namespace letterwise {

// The list ------------------------------------------------------------------------------------

std::string MessageListTexts::countLine(std::int64_t visible, bool searchFiltersList) {
  // Only exactly 1 is singular, so an empty filtered list reads "0 results".
  return locale::groupedInteger(visible) + (searchFiltersList ? " result" : " message") + (visible == 1 ? "" : "s");
}

std::optional<std::string> MessageListTexts::progress(const MailboxModel& model) {
  // Opening comes first: while a source opens and batches are also out, the batch figures are not
  // shown.
  if (model.sourcesOpening() > 0) return "Opening…";
  if (model.batchesOutstanding() < 1) return std::nullopt;
  const MailboxModel::Progress progress = model.listingProgress();
  return "Listing " + locale::groupedInteger(progress.listed) + " of " + locale::groupedInteger(progress.total) +
         " messages…";
}

std::optional<std::string> MessageListTexts::empty(const MailboxModel& model) {
  if (!model.visible().empty() || model.sourcesOpening() > 0 || model.batchesOutstanding() > 0 ||
      model.roots().empty())
    return std::nullopt;
  // The query is judged after normalizing, so one that normalizes to nothing counts as no search.
  if (MailboxSearch::normalized(model.query()).empty()) return "No messages here.";
  return "No messages match that search.";
}

std::vector<std::int64_t> MessageListTexts::previewWish(const std::vector<std::int64_t>& visible, std::int64_t first,
                                                        std::int64_t length, std::int64_t overscan) {
  const auto count = static_cast<std::int64_t>(visible.size());
  // Clamping keeps positions beyond the list from indexing outside it. With 10 rows, first 8 and
  // length 5 give l = 8 and m = 10; first 50 gives l = m = 10, which leaves only the overscan
  // above, positions 9, 8 and so on.
  const std::int64_t l = std::clamp<std::int64_t>(first, 0, count);
  const std::int64_t m = std::clamp<std::int64_t>(l + std::max<std::int64_t>(length, 0), l, count);
  const std::int64_t k = std::max<std::int64_t>(overscan, 0);
  std::vector<std::int64_t> wish;
  auto at = [&](std::int64_t position) { wish.push_back(visible[static_cast<std::size_t>(position)]); };
  for (std::int64_t p = l; p < m; ++p) at(p);
  for (std::int64_t p = m; p < std::min(m + k, count); ++p) at(p);
  // Counts down from the row just above the screen. With 20 rows, first 3, length 2 and overscan
  // 2, the whole order of positions is 3, 4, 5, 6, 2, 1.
  for (std::int64_t p = l - 1; p >= std::max<std::int64_t>(l - k, 0); --p) at(p);
  return wish;
}

bool ScrollSpeed::isFast(double now, double top, double visibleHeight) {
  bool fast = false;
  if (last_) {
    // Distance is measured in visible heights, so the limit suits a window of any size; the floor
    // of 1 prevents a division by zero. A move of 600 in a height of 500 is 1.2 heights, and
    // within 0.1 seconds that is 12 a second, which is fast.
    const double heights = std::abs(top - last_->top) / std::max(1.0, visibleHeight);
    // Samples with the same time, or a clock that went back, count as 0.0001 seconds apart. A
    // speed of exactly the limit is not fast.
    fast = heights / std::max(0.0001, now - last_->time) > fastHeightsPerSecond;
  }
  // Stored whatever the answer, so each call measures only the step since the one before. Without
  // a reset between scrolls, the first sample of the next would be compared with the last of the
  // previous.
  last_ = Sample{now, top};
  return fast;
}

// The sidebar ---------------------------------------------------------------------------------

std::vector<std::int64_t> SourcesTree::children(const std::vector<std::int64_t>& roots,
                                                const std::vector<SourceNode>& nodes,
                                                std::optional<std::int64_t> parent) {
  if (!parent) {
    if (roots.size() < 2) return roots;
    std::vector<std::int64_t> top{allMessages};
    top.insert(top.end(), roots.begin(), roots.end());
    return top;
  }
  // The "All messages" item, being -1, gets its empty answer here, as does an index past the end.
  if (*parent < 0 || *parent >= static_cast<std::int64_t>(nodes.size())) return {};
  return nodes[static_cast<std::size_t>(*parent)].children;
}

bool SourcesTree::isExpandable(const std::vector<SourceNode>& nodes, std::int64_t item) {
  return item >= 0 && item < static_cast<std::int64_t>(nodes.size()) &&
         !nodes[static_cast<std::size_t>(item)].children.empty();
}

std::string SourcesTree::displayName(const SourceNode& node) {
  return node.displayName();
}

std::string_view SourcesTree::symbol(SourceNode::Kind kind) {
  switch (kind) {
    case SourceNode::Kind::message:
      return "envelope";
    case SourceNode::Kind::mailbox:
      return "tray";
    case SourceNode::Kind::folder:
      return "folder";
  }
  // Reached only by a value outside the enumeration. The switch has no default label, so compilers
  // can warn when a new kind is not handled.
  return "folder";
}

SourcesTree::Cell SourcesTree::cell(std::string name, std::string_view symbol, std::int64_t count,
                                    const std::optional<std::string>& fullName) {
  Cell cell;
  cell.countText = count >= 1 ? locale::groupedInteger(count) : "";
  // The tool tip and label copy the name, so both must be set before it is moved into the cell
  // below. "Inbox" with a count of 1 is labelled "Inbox, 1 message", and with 0 just "Inbox".
  cell.toolTip = fullName.value_or(name);
  cell.accessibilityLabel = count < 1 ? name : name + ", " + cell.countText + " message" + (count == 1 ? "" : "s");
  cell.name = std::move(name);
  cell.symbol = std::string(symbol);
  cell.count = count;
  return cell;
}

SourcesTree::Cell SourcesTree::cell(const MailboxModel& model, std::int64_t item) {
  // Every item outside the node range gets this cell, not only -1.
  if (item < 0 || item >= static_cast<std::int64_t>(model.nodes().size()))
    return cell("All messages", "tray.full", model.count(std::nullopt), std::nullopt);
  const SourceNode& node = model.nodes()[static_cast<std::size_t>(item)];
  // The cell shows the shortened name while the tool tip keeps the node's own, so "Archive.MBOX"
  // can still be read in full.
  return cell(MessageRenderer::singleLine(displayName(node)), symbol(node.kind), model.count(item),
              MessageRenderer::singleLine(node.name));
}

// The reader ----------------------------------------------------------------------------------

std::optional<std::string> ReaderTexts::strip(std::string_view query, bool showingMessage, std::int64_t matchCount) {
  const std::string trimmed = MailboxSearch::normalized(query);
  if (trimmed.empty() || !showingMessage) return std::nullopt;
  if (matchCount < 1)
    return "No matches for “" + trimmed +
           "” in this message — it matched elsewhere (sender, subject or recipients).";
  return locale::groupedInteger(matchCount) + " match" + (matchCount == 1 ? "" : "es") + " for “" + trimmed +
         "” in this message";
}

InspectorCard ReaderTexts::card(bool isSingleMessage, bool cardOpen) {
  if (isSingleMessage) return InspectorCard::fixed;
  return cardOpen ? InspectorCard::expanded : InspectorCard::collapsed;
}

int ReaderTexts::segment(BodyView shown, const std::vector<BodyView>& offered) {
  auto found = std::find(offered.begin(), offered.end(), shown);
  // The first offered view also answers 0, so a caller cannot tell it from a view that is not
  // offered.
  return found == offered.end() ? 0 : static_cast<int>(found - offered.begin());
}

}  // namespace letterwise
