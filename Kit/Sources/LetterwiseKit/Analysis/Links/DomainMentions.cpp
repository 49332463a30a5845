/*
 * Finds host names written in running text. The text is cut at white space, brackets, quotes,
 * commas, semicolons and bars, and the pieces go one by one to mentionFromToken, which peels off
 * punctuation, scheme, path, local part and port in that order, normalises the rest and judges it
 * label by label. Signs that a domain was meant are noted on the way, because an ending that
 * doubles as a file extension needs one to count.
 */
#include "LetterwiseKit/Analysis/Links/DomainMentions.hpp"

#include <algorithm>

#include "LetterwiseKit/Analysis/Links/DomainTables.hpp"
#include "LetterwiseKit/Analysis/Links/Domains.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Tokens.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::Domains {
namespace {

constexpr std::size_t maxLabelLength = 63;
constexpr std::u32string_view tokenSeparators = U"<>()[]{}\"'`,;|«»“”‘’";

std::string_view trimPunctuation(std::string_view token) {
  constexpr std::string_view trimmed = ".:!?*-_";
  while (!token.empty() && trimmed.find(token.front()) != std::string_view::npos) token.remove_prefix(1);
  while (!token.empty() && trimmed.find(token.back()) != std::string_view::npos) token.remove_suffix(1);
  return token;
}

bool isNumber(char32_t c) { return unicode::hasNumericType(c); }

// True for empty text as well, so mentionFromToken also drops a colon with nothing after it, as in
// "example.com:/x".
bool allNumbers(std::string_view text) {
  const std::u32string codePoints = utf8ToCodePoints(text);
  return std::all_of(codePoints.begin(), codePoints.end(), isNumber);
}

// Letters and numbers of any script and inner hyphens, at most 63 characters.
bool isPlausibleLabel(std::string_view label) {
  if (label.empty() || label.front() == '-' || label.back() == '-') return false;
  // A label of fewer bytes than the limit has fewer characters too; only long ones are counted.
  if (label.size() > maxLabelLength && unicode::graphemeCount(label) > maxLabelLength) return false;
  const std::u32string codePoints = utf8ToCodePoints(label);
  return std::all_of(codePoints.begin(), codePoints.end(),
                     [](char32_t c) { return c == U'-' || unicode::isAlphabetic(c) || isNumber(c); });
}

bool isSeparator(char32_t c) {
  return unicode::isWhiteSpaceOrNewline(c) || tokenSeparators.find(c) != std::u32string_view::npos;
}

}  // namespace

std::optional<Mention> mentionFromToken(std::string_view token) {
  std::string_view t = trimPunctuation(token);
  if (t.find('.') == std::string_view::npos) return std::nullopt;

  bool explicitlyDomain = false;
  // Both scheme tests look at this unshortened copy, so at most one of them cuts; t may already
  // have moved when the second one runs.
  const std::string_view original = t;
  for (std::string_view prefix : schemePrefixes) {
    if (startsWithIgnoringAsciiCase(original, prefix)) {
      t.remove_prefix(prefix.size());
      explicitlyDomain = true;
      break;
    }
  }
  if (startsWithIgnoringAsciiCase(original, "mailto:")) {
    t.remove_prefix(std::min<std::size_t>(7, t.size()));
    explicitlyDomain = true;
  }
  t = t.substr(0, t.find_first_of("/?#\\"));
  if (const std::size_t at = t.rfind('@'); at != std::string_view::npos) {
    t = t.substr(at + 1);
    explicitlyDomain = true;
  }
  // Only a numeric tail is a port. Other text after a colon stays, and the colon then fails the
  // label test below.
  if (const std::size_t colon = t.rfind(':'); colon != std::string_view::npos && allNumbers(t.substr(colon + 1)))
    t = t.substr(0, colon);

  const std::string host = normaliseHost(t);
  if (host.starts_with("www.")) explicitlyDomain = true;
  // Empty labels are kept so that "a..com" fails the label test instead of passing as "a.com".
  const std::vector<std::string_view> labels = splitKeepingEmpty(host, '.');
  if (labels.size() < 2) return std::nullopt;
  if (!std::all_of(labels.begin(), labels.end(), isPlausibleLabel)) return std::nullopt;
  const std::string_view last = labels.back();
  if (!isRecognisedTLD(last)) return std::nullopt;
  if (!explicitlyDomain && isFileLikeTLD(last)) return std::nullopt;
  // Names made of numbers only before the top level read as version numbers unless long.
  const bool hasWordLabel = std::any_of(labels.begin(), labels.end() - 1, [](std::string_view l) { return !allNumbers(l); });
  // "2.10.in" has three labels and is dropped, while "1.2.3.in" has four and passes.
  if (!hasWordLabel && labels.size() <= 3) return std::nullopt;
  return Mention{std::string(token), host};
}

std::vector<Mention> mentions(std::string_view text, std::int64_t limit) {
  std::vector<Mention> found;
  if (limit <= 0) return found;
  const std::u32string codePoints = utf8ToCodePoints(text);
  // Bounded by the text; each piece is looked at once.
  for (std::size_t start = 0; start <= codePoints.size();) {
    std::size_t end = start;
    while (end < codePoints.size() && !isSeparator(codePoints[end])) ++end;
    if (end > start) {
      // Tested before the next piece is parsed, so nothing after the last wanted mention is
      // normalised.
      if (static_cast<std::int64_t>(found.size()) >= limit) break;
      const std::string token = codePointsToUtf8(std::u32string_view(codePoints).substr(start, end - start));
      if (auto mention = mentionFromToken(token)) found.push_back(std::move(*mention));
    }
    // Steps over the separator; after the last piece this lands beyond the size and ends the loop.
    start = end + 1;
  }
  return found;
}

}  // namespace letterwise::Domains
