/*
 * Brings host names to comparable forms and reduces them to the part that stands for one
 * organisation. normaliseHost does the full clean-up of a raw host, while registrable only
 * lower-cases, drops outer dots and then picks labels from the right with the help of the suffix
 * table. sameOrganisation rests on registrable, domainOfAddress on normaliseHost, and the two
 * conversions between Unicode and "xn--" work on one label at a time.
 */
#include "LetterwiseKit/Analysis/Links/Domains.hpp"

#include <algorithm>
#include <vector>

#include "LetterwiseKit/Analysis/Links/DomainTables.hpp"
#include "LetterwiseKit/Analysis/Links/IPAddress.hpp"
#include "LetterwiseKit/Analysis/Links/Punycode.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/PercentDecoding.hpp"
#include "LetterwiseKit/Text/Tokens.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::Domains {
namespace {

// The longest suffix tried; every table entry has two labels, but longer ones are looked
// for first should the table ever gain some.
constexpr std::size_t maxSuffixLabels = 4;

void removeTrailingDots(std::string& text) {
  while (!text.empty() && text.back() == '.') text.pop_back();
}

// A count above the number of labels takes them all. The dot test looks at the output so far, so
// the labels must not be empty; registrable filters them first.
std::string joinLast(const std::vector<std::string_view>& labels, std::size_t count) {
  std::string out;
  for (std::size_t i = labels.size() - std::min(count, labels.size()); i < labels.size(); ++i) {
    if (!out.empty()) out += '.';
    out += labels[i];
  }
  return out;
}

bool hasNonAscii(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// A flag decides about the dot, not the output so far, so empty labels survive and ".a..b" keeps
// its dots.
template <typename Convert>
std::string mapLabels(std::string_view host, Convert convert) {
  std::string out;
  bool first = true;
  for (std::string_view label : splitKeepingEmpty(host, '.')) {
    if (!first) out += '.';
    first = false;
    out += convert(label);
  }
  return out;
}

}  // namespace

std::string normaliseHost(std::string_view host) {
  // A host of plain ASCII without escapes, which nearly every one is, decodes and normalises
  // to itself: only its letter case and trailing dots change.
  if (!hasNonAscii(host) && host.find('%') == std::string_view::npos) {
    std::string out = unicode::toLowerFull(host);
    removeTrailingDots(out);
    return out;
  }
  // A malformed escape leaves the whole host undecoded, not just that escape.
  const std::string decoded = removingPercentEncoding(host).value_or(std::string(host));
  // Done by hand because NFKC leaves U+3002 alone and turns U+FF61 into it, so those two would
  // never become separators.
  std::u32string codePoints = utf8ToCodePoints(decoded);
  for (char32_t& c : codePoints)
    if (c == 0x3002 || c == 0xFF0E || c == 0xFF61) c = U'.';
  // Trailing dots go last, since the steps before can create one, as from a final U+3002.
  std::string out = unicode::toLowerFull(unicode::nfkc(codePointsToUtf8(codePoints)));
  removeTrailingDots(out);
  return out;
}

std::string registrable(std::string_view host) {
  std::string h = unicode::toLowerFull(host);
  removeTrailingDots(h);
  if (IPAddress::parseHost(h)) return h;
  // The labels are views into h, which must not change from here on.
  std::vector<std::string_view> labels;
  for (std::string_view label : splitKeepingEmpty(h, '.'))
    if (!label.empty()) labels.push_back(label);
  const std::size_t n = labels.size();
  if (n < 3) return joinLast(labels, n);
  // k stops at n - 1 so that one label is left to put before the suffix. "a.b.example.co.uk" has
  // five: four and three labels miss, "co.uk" hits, and three labels are returned.
  for (std::size_t k = std::min(n - 1, maxSuffixLabels); k >= 2; --k)
    if (isMultiLabelSuffix(joinLast(labels, k))) return joinLast(labels, k + 1);
  return joinLast(labels, 2);
}

// Compares spellings after registrable, so a Unicode name and its "xn--" form count as different.
bool sameOrganisation(std::string_view host, std::string_view otherHost) {
  return registrable(host) == registrable(otherHost);
}

std::optional<std::string> domainOfAddress(std::string_view address) {
  const std::size_t at = address.rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view domain = address.substr(at + 1);
  constexpr std::string_view trimmed = " <>[]\"'";
  while (!domain.empty() && trimmed.find(domain.front()) != std::string_view::npos) domain.remove_prefix(1);
  while (!domain.empty() && trimmed.find(domain.back()) != std::string_view::npos) domain.remove_suffix(1);
  while (!domain.empty() && domain.back() == '.') domain.remove_suffix(1);
  // Checked after the trailing dots are gone, so "user@localhost." gives nothing.
  if (domain.find('.') == std::string_view::npos) return std::nullopt;
  return normaliseHost(domain);
}

std::string asciiForm(std::string_view host) {
  return mapLabels(host, [](std::string_view label) {
    if (!hasNonAscii(label)) return std::string(label);
    auto encoded = Punycode::encode(label);
    return encoded ? "xn--" + *encoded : std::string(label);
  });
}

std::string unicodeForm(std::string_view host) {
  return mapLabels(host, [](std::string_view label) {
    if (!startsWithIgnoringAsciiCase(label, "xn--")) return std::string(label);
    return Punycode::decode(label.substr(4)).value_or(std::string(label));
  });
}

bool isRecognisedTLD(std::string_view label) {
  const std::string t = unicode::toLowerFull(label);
  // Wants at least one character after the prefix; what follows is not decoded.
  if (t.starts_with("xn--")) return unicode::graphemeCount(t) > 4;
  const std::u32string codePoints = utf8ToCodePoints(t);
  const bool onlyAsciiLetters =
      std::all_of(codePoints.begin(), codePoints.end(), [](char32_t c) { return c >= U'a' && c <= U'z'; });
  if (!onlyAsciiLetters)
    return std::all_of(codePoints.begin(), codePoints.end(), [](char32_t c) { return unicode::isAlphabetic(c); });
  // Only ASCII letters are left here, so the byte size is the letter count. Any two letters pass,
  // without a list of countries.
  return t.size() == 2 || isGenericTLD(t);
}

}  // namespace letterwise::Domains
