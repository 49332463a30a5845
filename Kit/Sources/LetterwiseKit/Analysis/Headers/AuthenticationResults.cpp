/*
 * Turns the value of one authentication header into an AuthRecord and converts such records to and
 * from JSON. parse cuts the value at semicolons, strips comments from each piece, then reads the
 * pieces in order: an ARC instance, a server name, then methods through methodResult. The first
 * two are optional, so a cursor moves past them only when they are present. The record holds
 * copies and does not depend on the input text afterwards.
 */
#include "LetterwiseKit/Analysis/Headers/AuthenticationResults.hpp"

#include <algorithm>

#include "LetterwiseKit/Analysis/Headers/HeaderText.hpp"
#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Tokens.hpp"

namespace letterwise {
namespace {

constexpr std::size_t maxMethodParts = 64;
constexpr std::size_t maxPropertyTokens = 32;

std::string pairText(const AuthResult::Property& p) { return p.key + "=" + p.value; }

// Removes every quote at either end, paired or not, so a value made only of quotes becomes empty.
std::string_view trimQuotes(std::string_view text) {
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return text;
}

// "dkim/1" names the method dkim: the first non-empty piece between slashes.
std::string methodOf(std::string_view name) {
  std::size_t start = 0;
  // With <= an empty name still makes one pass and ends with start past the end. For "/dkim/1" the
  // empty piece before the first slash is skipped and "dkim" is returned.
  while (start <= name.size()) {
    auto slash = name.find('/', start);
    if (slash == std::string_view::npos) slash = name.size();
    if (slash > start) return std::string(name.substr(start, slash - start));
    start = slash + 1;
  }
  return {};
}

// "dkim=pass header.d=example.com" gives method dkim, result pass and one property. A part whose
// first token has no '=' yields nothing.
std::optional<AuthResult> methodResult(std::string_view part) {
  const auto tokens = splitAtSpacesAndTabs(part);
  if (tokens.empty()) return std::nullopt;
  const auto equals = tokens.front().find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  AuthResult result;
  result.method = methodOf(unicode::toLowerFull(tokens.front().substr(0, equals)));
  // A lone "none" has already left above for want of '='; this drops "none=..." and names that
  // consist only of slashes.
  if (result.method.empty() || result.method == "none") return std::nullopt;
  result.result = unicode::toLowerFull(tokens.front().substr(equals + 1));
  // Token 0 is the method itself, hence the 1 +. Tokens without '=' use up the allowance too.
  const std::size_t end = std::min(tokens.size(), 1 + maxPropertyTokens);
  for (std::size_t i = 1; i < end; ++i) {
    const auto eq = tokens[i].find('=');
    if (eq == std::string_view::npos) continue;
    // Only the first '=' divides, so "header.b=ab==" keeps "ab==" as its value.
    result.properties.push_back({std::string(tokens[i].substr(0, eq)), std::string(trimQuotes(tokens[i].substr(eq + 1)))});
  }
  return result;
}

}  // namespace

std::optional<std::string> AuthResult::property(std::string_view key) const {
  for (const auto& p : properties)
    if (unicode::toLowerFull(p.key) == key) return p.value;
  return std::nullopt;
}

bool operator==(const AuthResult& a, const AuthResult& b) {
  if (a.method != b.method || a.result != b.result || a.properties.size() != b.properties.size()) return false;
  // Order matters, as pairs are compared by position. Key "a=b" with value "c" equals key "a" with
  // value "b=c"; methodResult never makes a key containing '='.
  for (std::size_t i = 0; i < a.properties.size(); ++i)
    if (pairText(a.properties[i]) != pairText(b.properties[i])) return false;
  return true;
}

bool AuthRecord::isARC() const { return unicode::toLowerFull(headerName) == "arc-authentication-results"; }

bool AuthRecord::isPlainAuthenticationResults() const {
  return unicode::toLowerFull(headerName) == "authentication-results";
}

namespace AuthenticationParser {

bool isAuthenticationHeader(std::string_view name) {
  const std::string lower = unicode::toLowerFull(name);
  return std::find(headerNames.begin(), headerNames.end(), lower) != headerNames.end();
}

AuthRecord parse(std::string_view name, std::string_view value, std::int64_t index) {
  AuthRecord record;
  record.headerName = std::string(name);
  record.headerIndex = index;
  record.raw = std::string(value);

  // The instance, the server and the methods read at most: parts past these are never
  // looked at, so they are never made (a value may be megabytes of separators).
  constexpr std::size_t maxParts = 2 + maxMethodParts;
  std::vector<std::string> parts;
  HeaderText::forEachPart(value, ';', [&](std::string_view piece) {
    // Stripping piece by piece lets the walk stop early without first copying the whole value.
    const std::string stripped = HeaderText::strippingComments(piece);
    const auto trimmed = trimSpacesAndTabs(stripped);
    // The copy is needed because trimmed points into stripped, which dies with this call. Empty
    // pieces do not count towards maxParts.
    if (!trimmed.empty()) parts.emplace_back(trimmed);
    return parts.size() < maxParts;
  });
  std::size_t next = 0;

  if (unicode::toLowerFull(name) == "arc-authentication-results" && !parts.empty() &&
      unicode::toLowerFull(parts.front()).starts_with("i=")) {
    // The part is used up even if its number cannot be read, so it is never taken for the server
    // name.
    record.arcInstance = parseDecimalInteger(trimSpacesAndTabs(std::string_view(parts.front()).substr(2)));
    next = 1;
  }

  if (next < parts.size()) {
    const std::string_view first = parts[next];
    // Anything after the first space is dropped: "mx.example.com 1" gives "mx.example.com".
    const std::string_view word = first.substr(0, first.find(' '));
    // A '=' in the first word means the server name was left out; next stays put and the part is
    // read as a method.
    if (word.find('=') == std::string_view::npos) {
      record.authservID = std::string(word);
      ++next;
    }
  }

  // read counts parts looked at, not results kept, so malformed parts also count towards the 64.
  for (std::size_t read = 0; next < parts.size() && read < maxMethodParts; ++next, ++read) {
    if (auto result = methodResult(parts[next])) record.results.push_back(std::move(*result));
  }
  return record;
}

}  // namespace AuthenticationParser

boost::json::value toJson(const AuthResult::Property& property) { return json::writeFields(property); }

boost::json::value toJson(const AuthResult& result) { return json::writeFields(result); }

boost::json::value toJson(const AuthRecord& record) { return json::writeFields(record); }

// This specialization must be declared before any use that would instantiate the general template,
// which is why the header declares it.
template <>
AuthResult::Property fromJson<AuthResult::Property>(const boost::json::value& v) {
  return json::readFields<AuthResult::Property>(v);
}

template <>
AuthResult fromJson<AuthResult>(const boost::json::value& v) {
  return json::readFields<AuthResult>(v);
}

template <>
AuthRecord fromJson<AuthRecord>(const boost::json::value& v) {
  return json::readFields<AuthRecord>(v);
}

}  // namespace letterwise
