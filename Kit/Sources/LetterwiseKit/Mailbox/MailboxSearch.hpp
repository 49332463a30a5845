#pragma once

// The one case-insensitive match of the mailbox window, shared by the list's filter, the
// list rows' highlights and the reader's marks: letter case is ignored through simple case
// folding of each code point, while accents and widths still count ("É" finds "é" but not
// "e", "Ａ" does not find "a"). Positions handed out are UTF-16 offsets, as text views count.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace letterwise::MailboxSearch {

// The most match ranges ever highlighted in one text.
inline constexpr std::size_t maxHighlights = 5000;

struct Range {
  std::int64_t location = 0;  // UTF-16 units
  std::int64_t length = 0;

  friend bool operator==(const Range&, const Range&) = default;
};

// The query as typed, trimmed of white space and line ends at both ends.
std::string normalized(std::string_view query);

// A query folded once, to be looked for in many texts. Time is linear in the text whatever
// the query, so a hostile body cannot make a keystroke slow.
class Needle {
 public:
  // The query is used as given, not trimmed.
  explicit Needle(std::string_view query);

  bool empty() const { return folded_.empty(); }
  // False for an empty needle.
  bool foundIn(std::string_view text) const;

 private:
  friend std::vector<Range> ranges(std::string_view query, std::string_view text, std::size_t limit);

  std::u32string folded_;
  // For each prefix of the needle, the length of its longest proper prefix that is also a
  // suffix: where the search goes on after a mismatch.
  std::vector<std::size_t> fallback_;
};

// False when the text is absent or the query empty; otherwise whether the query, untrimmed,
// occurs in the text.
bool contains(const std::optional<std::string>& text, std::string_view query);
bool contains(std::string_view text, std::string_view query);
inline bool contains(const std::string& text, std::string_view query) { return contains(std::string_view(text), query); }
inline bool contains(const char* text, std::string_view query) { return contains(std::string_view(text), query); }

// Successive matches of the trimmed query in the text, in text order and never overlapping,
// at most `limit` of them; none when the trimmed query or the text is empty.
std::vector<Range> ranges(std::string_view query, std::string_view text, std::size_t limit = maxHighlights);

}  // namespace letterwise::MailboxSearch
