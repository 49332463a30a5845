#pragma once

// The message inspector as styled text: what a message file records about itself (sender,
// authentication results, route, attachments, links, headers) and the flags the analysis
// raised. Rendering is pure: every call builds new text from the analysis and keeps nothing;
// folding and unfolding is the viewer's state, read back through the two toggle keys.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LetterwiseKit/Analysis/MessageAnalysis.hpp"
#include "LetterwiseKit/Inspector/WarningStyle.hpp"
#include "LetterwiseKit/Model/Date.hpp"
#include "LetterwiseKit/Model/Enum.hpp"
#include "LetterwiseKit/Model/ParsedMessage.hpp"
#include "LetterwiseKit/Platform/StyledText.hpp"
#include "LetterwiseKit/Platform/TimeZone.hpp"

namespace letterwise {

// In the order of the inspector and of the printed appendix.
enum class InspectorSection { sender, authentication, route, attachments, links, headers };

std::string_view title(InspectorSection section);

// The sections a viewer has unfolded.
using InspectorSections = std::set<InspectorSection>;

// A card that cannot fold, and the two states of one that can.
enum class InspectorCard { fixed, collapsed, expanded };

namespace InspectorKey {
// Boolean true over the text that folds or unfolds the card.
inline constexpr std::string_view cardToggle = "app.letterwise.inspector-card-toggle";
// The raw value of the section whose heading it marks.
inline constexpr std::string_view toggle = "app.letterwise.inspector-toggle";
}  // namespace InspectorKey

struct AnalysisRenderer {
  static constexpr std::string_view howTo =
      "Click a heading to show or hide it. Everything below is what the file itself records; Letterwise looks "
      "nothing up.";
  // The left indent of section bodies.
  static constexpr double indent = 16;
  // The tab of the sender and route rows, past the indent.
  static constexpr double rowTab = 110;

  AnalysisRenderer(double size, std::string locale, TimeZone timeZone);

  double size;
  std::string locale;  // of dates and grouped byte counts ("en_US")
  TimeZone timeZone;   // of dates
  // The most items of any one list a body lays out. A printout whose pages could hold no more
  // lines than this sets it, so it never builds what its page cap would drop.
  std::size_t mostListed = std::numeric_limits<std::size_t>::max();

  // The items of a list that a body lays out.
  template <typename T>
  std::span<const T> listed(const std::vector<T>& list) const {
    return std::span<const T>(list).first(std::min(list.size(), mostListed));
  }

  // The boxed summary at the top.
  StyledText card(const MessageAnalysis& analysis, const ParsedMessage& message, InspectorCard state) const;
  // The value of the card's Recorded row.
  static std::string authenticationLine(const MessageAnalysis& analysis);
  // What a file that is signed but records no results says, in the card and the
  // Authentication section: that it is signed, and that nothing here checks the signature.
  static std::string signedNotVerified(std::int64_t signatures);
  // A reader's warning as the reader reads it: the part of an Outlook file it concerns, which
  // the reader names by an id of its own ("msg-0-att0-msg"), is named by its place instead
  // ("The message attached as attachment 1").
  static std::string warningSentence(std::string_view warning);
  struct SummaryLine {
    std::string flags;
    std::string rest;

    friend bool operator==(const SummaryLine&, const SummaryLine&) = default;
  };
  // The two halves of the collapsed card's line.
  static SummaryLine summaryLine(const MessageAnalysis& analysis);
  // The short SPF, DKIM and DMARC verdict.
  static std::string authenticationSummary(const MessageAnalysis& analysis);

  // The count after a section's heading, " (3)" and the like, or nothing.
  static std::string summary(InspectorSection section, const MessageAnalysis& analysis);

  StyledText senderBody(const MessageAnalysis& analysis, const ParsedMessage& message) const;
  StyledText authenticationBody(const MessageAnalysis& analysis) const;
  StyledText routeBody(const MessageAnalysis& analysis) const;
  StyledText attachmentsBody(const MessageAnalysis& analysis) const;
  StyledText linksBody(const MessageAnalysis& analysis) const;
  StyledText headersBody(const MessageAnalysis& analysis) const;
  // The sentences the reader wrote about what it worked around or left out; nothing when none.
  StyledText parseWarningsBody(const ParsedMessage& message) const;
  // One section's body, whichever it is.
  StyledText body(InspectorSection section, const MessageAnalysis& analysis, const ParsedMessage& message) const;

  // A hint, then every section's heading as a toggle, each unfolded one followed by its body.
  // `titled` is the whole-message form, which says where the recorded facts come from.
  StyledText sections(const MessageAnalysis& analysis, const ParsedMessage& message, const InspectorSections& expanded,
                      bool titled) const;
  // One section under a plain, larger heading, for panes and printouts where nothing folds.
  StyledText standalone(InspectorSection section, const MessageAnalysis& analysis, const ParsedMessage& message) const;

  // Shared builders of the card and the section bodies.
  // One flag in a tinted box; inside `outer` when given, so it nests in the card's box.
  StyledText warning(const Flag& flag, double indent, const std::optional<TextBlock>& outer) const;
  // A coloured word after a heading.
  StyledText badge(std::string_view text, WarningStyle style, const ParagraphStyle& paragraph) const;
  // “name” <email>, made visible.
  static std::string address(const MailAddress& address);
  // "yyyy-MM-dd HH:mm:ss zzz" in the renderer's locale and zone.
  std::string dateText(Date date) const;
  // "999 bytes", "1 KB (1,000 bytes)": only here are digits grouped, in the renderer's locale.
  std::string bytes(std::int64_t count) const;
  // "0 s", "120 min", "2.0 h", "−90 s": the same under every locale.
  static std::string duration(double seconds);

  // An italic note, a point smaller, in the secondary colour.
  StyledText noteLine(std::string_view text, double left = indent, double before = 0,
                      const std::vector<TextBlock>& blocks = {}) const;
  // A label up to a tab stop, then its value; `valueAttributes` are set over the value's own.
  StyledText rowLine(std::string_view label, std::string_view value, double left = indent, double tab = rowTab,
                     const Attributes& valueAttributes = {}, const std::vector<TextBlock>& blocks = {}) const;
};

template <>
struct EnumNames<InspectorSection> {
  using S = InspectorSection;
  static constexpr std::array<std::pair<S, std::string_view>, 6> table{{
      {S::sender, "sender"},
      {S::authentication, "authentication"},
      {S::route, "route"},
      {S::attachments, "attachments"},
      {S::links, "links"},
      {S::headers, "headers"},
  }};
};

template <>
struct EnumNames<InspectorCard> {
  static constexpr std::array<std::pair<InspectorCard, std::string_view>, 3> table{{
      {InspectorCard::fixed, "fixed"},
      {InspectorCard::collapsed, "collapsed"},
      {InspectorCard::expanded, "expanded"},
  }};
};

}  // namespace letterwise
