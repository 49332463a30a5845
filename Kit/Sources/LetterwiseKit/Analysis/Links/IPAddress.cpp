/*
 * Reads IP addresses in a strict and a loose way and sorts them into kinds. canonical takes full
 * IPv4 and IPv6 literals through the POSIX parsers and fills either the four-byte or the
 * sixteen-byte form. parseHost takes the shorthand that inet_aton knows, one to four numbers in
 * decimal, octal or hexadecimal, and hands only bracketed hosts to canonical. classify on text
 * goes through canonical, so a shorthand host has to pass through parseHost first and its result
 * be classified.
 */
#include "LetterwiseKit/Analysis/Links/IPAddress.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <vector>

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Text/Ascii.hpp"
#include "LetterwiseKit/Text/Tokens.hpp"

namespace letterwise::IPAddress {
namespace {

constexpr std::size_t maxShorthandPieces = 4;
// The largest value the last piece may carry, by the number of pieces (inet_aton).
constexpr std::uint64_t lastPieceMaximum[maxShorthandPieces] = {0xFFFFFFFF, 0xFFFFFF, 0xFFFF, 0xFF};
// Piece i lands in byte i from the left however many pieces there are; the last piece is not
// shifted and fills the bytes that remain.
constexpr int pieceShift[maxShorthandPieces - 1] = {24, 16, 8};

// Brackets need not come in pairs: any run of them and of spaces is cut at either end.
std::string_view trimBracketsAndSpaces(std::string_view text) {
  auto isTrimmed = [](char c) { return c == '[' || c == ']' || c == ' '; };
  while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
  while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
  return text;
}

std::string dottedQuad(const std::array<std::uint8_t, 4>& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += '.';
    out += std::to_string(bytes[i]);
  }
  return out;
}

// Upper-case letters give -1, so number() lower-cases its text before the digits are read.
int digitValue(char c, unsigned base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  else if (c >= 'a' && c <= 'z') value = c - 'a' + 10;
  return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

// Reads digits of one base into 64 bits; one leading "+" is taken, and a leading "-" only
// before a zero value, as the usual unsigned parsers do.
std::optional<std::uint64_t> readUnsigned(std::string_view digits, unsigned base) {
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    int digit = digitValue(c, base);
    if (digit < 0) return std::nullopt;
    // The limit is rearranged so that the test itself cannot overflow. In base 10 after
    // 1844674407370955161 a 5 still fits, giving UINT64_MAX, and a 6 is refused.
    if (value > (UINT64_MAX - static_cast<std::uint64_t>(digit)) / base) return std::nullopt;
    value = value * base + static_cast<std::uint64_t>(digit);
  }
  if (negative && value != 0) return std::nullopt;
  return value;
}

// One part of a shorthand IPv4 host: "0x" for hexadecimal, a leading "0" for octal.
std::optional<std::uint64_t> number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  std::string p(part);
  std::transform(p.begin(), p.end(), p.begin(), ascii::toLower<char>);
  // A bare "0x" counts as zero.
  if (p.starts_with("0x")) return p.size() == 2 ? std::optional<std::uint64_t>(0) : readUnsigned(p.substr(2), 16);
  // "010" is 8, and "08" is refused because 8 is no octal digit. A single "0" is too short for
  // this branch and is read as decimal.
  if (p.size() >= 2 && p.front() == '0') return readUnsigned(std::string_view(p).substr(1), 8);
  return readUnsigned(p, 10);
}

std::optional<Canonical> parseV4(const std::string& text) {
  std::array<std::uint8_t, 4> bytes{};
  if (inet_pton(AF_INET, text.c_str(), bytes.data()) != 1) return std::nullopt;
  return Canonical{dottedQuad(bytes), bytes, std::nullopt};
}

std::optional<Canonical> parseV6(const std::string& text) {
  std::array<std::uint8_t, 16> bytes{};
  if (inet_pton(AF_INET6, text.c_str(), bytes.data()) != 1) return std::nullopt;
  // INET6_ADDRSTRLEN has room for the closing NUL. The text is written anew from the bytes, so
  // different spellings of one address come out alike: "2001:DB8:0:0:0:0:0:1" gives "2001:db8::1".
  char written[INET6_ADDRSTRLEN] = {};
  if (!inet_ntop(AF_INET6, bytes.data(), written, sizeof written)) return std::nullopt;
  return Canonical{written, std::nullopt, bytes};
}

}  // namespace

// The brackets must go first so that the tag in "[IPv6:2001:db8::1]" stands at the front. The zone
// is cut because the result has no place for it: "fe80::1%eth0" is read as "fe80::1".
std::optional<Canonical> canonical(std::string_view input) {
  std::string_view text = trimBracketsAndSpaces(input);
  if (startsWithIgnoringAsciiCase(text, "ipv6:")) text.remove_prefix(5);
  if (auto zone = text.find('%'); zone != std::string_view::npos) text = text.substr(0, zone);
  // The POSIX parsers read up to a NUL; a NUL inside would hide what follows it.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string literal(text);
  const bool hasColon = literal.find(':') != std::string::npos;
  if (literal.find('.') != std::string::npos && !hasColon)
    if (auto v4 = parseV4(literal)) return v4;
  if (hasColon) return parseV6(literal);
  return std::nullopt;
}

// Gives the address as canonical text, or nothing when the host is a name. An IPv6 address without
// brackets also gives nothing, as its colons are no digits.
std::optional<std::string> parseHost(std::string_view host) {
  if (host.starts_with('[')) {
    if (auto literal = canonical(host)) return literal->text;
    return std::nullopt;
  }
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    // One piece more than a trailing dot allows is enough to know the host is no shorthand.
    if (pieces.size() > maxShorthandPieces + 1) return std::nullopt;
    std::size_t dot = host.find('.', start);
    pieces.push_back(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // One trailing dot is allowed, so "127.1." reads as "127.1". After a second one an empty piece
  // remains, which number() refuses.
  if (pieces.back().empty()) pieces.pop_back();
  if (pieces.empty() || pieces.size() > maxShorthandPieces) return std::nullopt;
  // A name such as "example.com" leaves here, before the other pieces are read.
  if (!number(pieces.back())) return std::nullopt;

  std::vector<std::uint64_t> values;
  for (std::string_view piece : pieces) {
    auto value = number(piece);
    if (!value) return std::nullopt;
    values.push_back(*value);
  }
  const std::size_t last = values.size() - 1;
  // The fewer the pieces, the more bytes the last one covers: in "10.1.256" it may use 16 bits,
  // and the result is 10.1.1.0.
  if (values[last] > lastPieceMaximum[last]) return std::nullopt;
  std::uint64_t address = values[last];
  for (std::size_t i = 0; i < last; ++i) {
    if (values[i] > 255) return std::nullopt;
    address += values[i] << pieceShift[i];
  }
  std::array<std::uint8_t, 4> bytes{static_cast<std::uint8_t>(address >> 24), static_cast<std::uint8_t>(address >> 16),
                                    static_cast<std::uint8_t>(address >> 8), static_cast<std::uint8_t>(address)};
  return dottedQuad(bytes);
}

Kind classify(const std::array<std::uint8_t, 4>& v4) {
  const unsigned a = v4[0], b = v4[1], c = v4[2];
  if (a == 0) return Kind::unspecified;
  if (a == 10) return Kind::privateNetwork;
  if (a == 100 && b >= 64 && b <= 127) return Kind::sharedCGNAT;
  if (a == 127) return Kind::loopback;
  if (a == 169 && b == 254) return Kind::linkLocal;
  if (a == 172 && b >= 16 && b <= 31) return Kind::privateNetwork;
  if (a == 192 && b == 0 && c == 0) return Kind::reserved;
  if (a == 192 && b == 0 && c == 2) return Kind::documentation;
  if (a == 192 && b == 168) return Kind::privateNetwork;
  if (a == 198 && (b == 18 || b == 19)) return Kind::benchmarking;
  if (a == 198 && b == 51 && c == 100) return Kind::documentation;
  if (a == 203 && b == 0 && c == 113) return Kind::documentation;
  if (a >= 224 && a <= 239) return Kind::multicast;
  if (a >= 240) return Kind::reserved;
  return Kind::publicAddress;
}

Kind classify(const std::array<std::uint8_t, 16>& v6) {
  auto zeroUpTo = [&](std::size_t end) { return std::all_of(v6.begin(), v6.begin() + end, [](auto b) { return b == 0; }); };
  if (zeroUpTo(16)) return Kind::unspecified;
  if (zeroUpTo(15) && v6[15] == 1) return Kind::loopback;
  if (v6[0] == 0xFC || v6[0] == 0xFD) return Kind::privateNetwork;
  // Has to come before the public test, which would also accept the first byte 0x20.
  if (v6[0] == 0x20 && v6[1] == 0x01 && v6[2] == 0x0D && v6[3] == 0xB8) return Kind::documentation;
  if (v6[0] == 0xFF) return Kind::multicast;
  // The prefix is ten bits long, so the second byte runs from 0x80 to 0xBF.
  if (v6[0] == 0xFE && v6[1] >= 0x80 && v6[1] <= 0xBF) return Kind::linkLocal;
  if (zeroUpTo(10) && v6[10] == 0xFF && v6[11] == 0xFF) return classify(std::array<std::uint8_t, 4>{v6[12], v6[13], v6[14], v6[15]});
  // The first three bits are 001, which gives first bytes 0x20 to 0x3F. What matches no test at
  // all, such as "::2", falls through to reserved.
  if (v6[0] >= 0x20 && v6[0] <= 0x3F) return Kind::publicAddress;
  return Kind::reserved;
}

std::optional<Kind> classify(std::string_view text) {
  auto literal = canonical(text);
  if (!literal) return std::nullopt;
  // canonical sets exactly one of the two byte forms, so v6 holds a value whenever v4 does not.
  return literal->v4 ? classify(*literal->v4) : classify(*literal->v6);
}

}  // namespace letterwise::IPAddress

namespace letterwise {

boost::json::value toJson(IPAddress::Kind kind) { return json::valueOf(kind); }

template <>
IPAddress::Kind fromJson<IPAddress::Kind>(const boost::json::value& v) {
  return json::enumFromValue<IPAddress::Kind>(v, "IPAddress.Kind");
}

}  // namespace letterwise
