/*
 * Cuts, joins and reads small pieces of text without keeping state between calls. The trimming and
 * splitting functions return views into the caller's text, which must outlive them;
 * collapseSpacesAndTabs builds a string of its own from the pieces splitAtSpacesAndTabs finds.
 */
#include "LetterwiseKit/Text/Tokens.hpp"

#include <charconv>

#include "LetterwiseKit/Text/Ascii.hpp"

namespace letterwise {
namespace {

bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string_view trimSpacesAndTabs(std::string_view text) {
  while (!text.empty() && isSpaceOrTab(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpaceOrTab(text.back())) text.remove_suffix(1);
  return text;
}

std::vector<std::string_view> splitAtSpacesAndTabs(std::string_view text) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  // Goes one step past the last character so that the end closes the final piece; the size is
  // tested first, so text[i] is not read there.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || isSpaceOrTab(text[i])) {
      // At the second space of "a  b" i equals start, so no empty piece is added.
      if (i > start) pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return pieces;
}

std::string collapseSpacesAndTabs(std::string_view text) {
  std::string out;
  for (auto piece : splitAtSpacesAndTabs(text)) {
    if (!out.empty()) out += ' ';
    out += piece;
  }
  return out;
}

std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  // Bounded by the text: every round consumes a piece and its separator.
  for (std::size_t start = 0;;) {
    const std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      // For "a." start is 2, the size, where substr still gives the empty last piece.
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view lowerPrefix) {
  if (text.size() < lowerPrefix.size()) return false;
  for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
    // Only the text is folded, so an upper-case letter in lowerPrefix would never match.
    if (ascii::toLower(text[i]) != lowerPrefix[i]) return false;
  }
  return true;
}

std::optional<std::int64_t> parseDecimalInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Stops a second sign, as in "+-5", and leaves overflow as the one way from_chars can fail.
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  // Parsing the magnitude unsigned lets the most negative value through.
  std::uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr auto limit = static_cast<std::uint64_t>(INT64_MAX);
  if (negative) {
    if (magnitude > limit + 1) return std::nullopt;
    // The magnitude limit + 1 does not fit a positive int64_t, so it cannot be converted and
    // negated like the others.
    return magnitude == limit + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude > limit) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

}  // namespace letterwise
