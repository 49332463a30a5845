#include "LetterwiseKit/Analysis/Links/ParsedURL.hpp"

#include <algorithm>
#include <vector>

#include "LetterwiseKit/Analysis/Links/Domains.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/PercentDecoding.hpp"
#include "LetterwiseKit/Text/Tokens.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::LinkInspector {
namespace {

// Splits at the separator and drops empty pieces; with maxSplits, the pieces after that
// many are left whole in the last one (empty pieces do not count as splits).
std::vector<std::string_view> split(std::string_view text, char separator, std::size_t maxSplits = SIZE_MAX) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size() && pieces.size() < maxSplits; ++i) {
    if (text[i] != separator) continue;
    if (i > start) pieces.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  if (start < text.size()) pieces.push_back(text.substr(start));
  return pieces;
}

// The first piece split() would give, without the list of all of them.
std::string_view firstPiece(std::string_view text, char separator) {
  const std::size_t start = text.find_first_not_of(separator);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find(separator, start) - start);
}

std::string decoded(std::string_view text) { return removingPercentEncoding(text).value_or(std::string(text)); }

bool isSchemeCharacter(char32_t c) {
  return c == U'+' || c == U'-' || c == U'.' || unicode::isAlphabetic(c) || unicode::hasNumericType(c);
}

bool isAsciiSchemeCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

bool isSchemeText(std::string_view text) {
  if (text.empty()) return false;
  // The ASCII letters and digits are the only ASCII characters that are alphabetic or numeric.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::all_of(text.begin(), text.end(), isAsciiSchemeCharacter);
  const std::u32string codePoints = utf8ToCodePoints(text);
  return std::all_of(codePoints.begin(), codePoints.end(), isSchemeCharacter);
}

std::string withoutTabsAndLineBreaks(std::string_view text) {
  // Almost every address holds none: one copy, not one append per character.
  if (std::none_of(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }))
    return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != '\t' && c != '\r' && c != '\n') out += c;
  return out;
}

// White space and line breaks trimmed from both ends. An address that begins and ends with a
// printable ASCII character, as nearly every one does, is its own trimmed form.
std::string trimmed(std::string_view address) {
  const auto printableAscii = [](char c) { return c > 0x20 && static_cast<unsigned char>(c) < 0x80; };
  if (!address.empty() && printableAscii(address.front()) && printableAscii(address.back()))
    return withoutTabsAndLineBreaks(address);
  return withoutTabsAndLineBreaks(unicode::trimWhiteSpaceAndNewlines(address));
}

std::map<std::string, std::string, std::less<>> parseQuery(std::string_view remainder) {
  std::map<std::string, std::string, std::less<>> query;
  const std::size_t mark = remainder.find('?');
  if (mark == std::string_view::npos) return query;
  const std::string_view text = firstPiece(remainder.substr(mark + 1), '#');
  for (std::string_view parameter : split(text, '&')) {
    const auto parts = split(parameter, '=', 1);
    if (parts.empty()) continue;
    std::string key = unicode::toLowerFull(parts[0]);
    if (query.contains(key)) continue;
    std::string value = parts.size() > 1 ? std::string(parts[1]) : std::string();
    std::replace(value.begin(), value.end(), '+', ' ');
    query.emplace(std::move(key), decoded(value));
  }
  return query;
}

std::string_view hostOfAuthority(std::string_view authority) {
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    return close == std::string_view::npos ? authority : authority.substr(0, close + 1);
  }
  const std::size_t colon = authority.rfind(':');
  return colon == std::string_view::npos ? authority : authority.substr(0, colon);
}

}  // namespace

ParsedURL parse(std::string_view address) {
  std::string s = trimmed(address);
  if (startsWithIgnoringAsciiCase(s, "www.")) s.insert(0, "http://");

  const std::size_t colon = s.find(':');
  if (colon == std::string::npos || !isSchemeText(std::string_view(s).substr(0, colon)))
    return {"", std::nullopt, {}, std::move(s)};

  ParsedURL url;
  url.scheme = unicode::toLowerFull(std::string_view(s).substr(0, colon));
  // What follows the scheme is read in place; the scheme no longer needs its text.
  for (std::size_t at = s.find('\\', colon + 1); at != std::string::npos; at = s.find('\\', at + 1)) s[at] = '/';
  const std::string_view rest = std::string_view(s).substr(colon + 1);

  if (url.scheme == "mailto") {
    url.path = firstPiece(rest, '?');
    url.host = Domains::domainOfAddress(decoded(url.path));
    return url;
  }
  const bool hasAuthority = url.scheme == "http" || url.scheme == "https" || url.scheme == "ftp";
  if (!rest.starts_with("//") && !hasAuthority) {
    url.path = rest;
    return url;
  }

  std::string_view r = rest;
  while (r.starts_with('/')) r.remove_prefix(1);
  // A search for any of a set looks the set up again for each character; three are few.
  const auto endsAuthority = [](char c) { return c == '/' || c == '?' || c == '#'; };
  const auto authorityEnd = static_cast<std::size_t>(std::find_if(r.begin(), r.end(), endsAuthority) - r.begin());
  const std::string_view remainder = r.substr(authorityEnd);
  const std::string_view host = hostOfAuthority(r.substr(0, authorityEnd));
  url.query = parseQuery(remainder);
  url.path = firstPiece(remainder, '?');
  if (!host.empty()) url.host = Domains::normaliseHost(host);
  return url;
}

}  // namespace letterwise::LinkInspector
