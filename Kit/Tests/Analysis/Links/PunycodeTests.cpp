/*
 * Holds Punycode::encode and Punycode::decode against fixed samples, limits and broken input, and
 * against a slower encoder kept here as a yardstick. That encoder works on code points in 64-bit
 * arithmetic and checks no ranges, so it can also produce labels that decode has to refuse.
 * Encoded labels go back through decode, first turned into UTF-8 where they are held as code
 * points.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "LetterwiseKit/Analysis/Links/Punycode.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

using MaybeText = std::optional<std::string>;

// The encoding as the standard writes it, one pass per distinct code point, to hold the
// faster encoder against.
std::u32string referenceEncode(const std::u32string& input) {
  auto adapt = [](std::int64_t delta, std::int64_t count, bool first) {
    delta = first ? delta / 700 : delta / 2;
    delta += delta / count;
    std::int64_t k = 0;
    for (; delta > 455; k += 36) delta /= 35;
    return k + (36 * delta) / (delta + 38);
  };
  auto digit = [](std::int64_t d) { return static_cast<char32_t>(d < 26 ? U'a' + d : U'0' + d - 26); };
  std::u32string out;
  for (char32_t c : input)
    if (c < 0x80) out += c;
  const auto b = static_cast<std::int64_t>(out.size());
  // The hyphen is written even when nothing follows it, so "abc" becomes "abc-", but not when
  // there are no ASCII characters to set apart.
  if (b > 0) out += U'-';
  std::int64_t n = 128, delta = 0, bias = 72, h = b;
  while (h < static_cast<std::int64_t>(input.size())) {
    std::int64_t m = INT64_MAX;
    for (char32_t c : input)
      if (c >= n && c < m) m = c;
    delta += (m - n) * (h + 1);
    n = m;
    for (char32_t c : input) {
      if (c < n) ++delta;
      if (c != n) continue;
      // Digits go out lowest first, with a threshold t that depends on the bias. 745 gives 1 + 744
      // % 35 = 10, "k", then 21, "v", then 0, "a", hence "bcher-kva".
      std::int64_t q = delta;
      for (std::int64_t k = 36;; k += 36) {
        const std::int64_t t = k <= bias ? 1 : k >= bias + 26 ? 26 : k - bias;
        if (q < t) break;
        out += digit(t + (q - t) % (36 - t));
        q = (q - t) / (36 - t);
      }
      out += digit(q);
      bias = adapt(delta, h + 1, h == b);
      delta = 0;
      ++h;
    }
    ++delta;
    ++n;
  }
  return out;
}

// The sample strings of the Punycode standard, lower-case as this encoder writes them.
const std::vector<std::pair<std::string, std::string>> samples{
    {"", ""},
    {"abc", "abc-"},
    {"b\u00FCcher", "bcher-kva"},
    {"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631\u0628\u064A\u061F",
     "egbpdaj6bu4bxfgehfvwxn"},
    {"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587", "ihqwcrb4cv8a8dqg056pqjye"},
    {"Pro\u010Dprost\u011Bnemluv\u00ED\u010Desky", "Proprostnemluvesky-uyb24dma41a"},
    {"\u043F\u043E\u0447\u0435\u043C\u0443\u0436\u0435\u043E\u043D\u0438\u043D\u0435\u0433\u043E\u0432\u043E\u0440"
     "\u044F\u0442\u043F\u043E\u0440\u0443\u0441\u0441\u043A\u0438",
     "b1abfaaepdrnnbgefbadotcwatmq2g4l"},
    {"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F", "3B-ww4c5e180e575a65lsy2b"},
    {"\u5B89\u5BA4\u5948\u7F8E\u6075-with-SUPER-MONKEYS", "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n"},
    {"\u3072\u3068\u3064\u5C4B\u6839\u306E\u4E0B2", "2-u9tlzr9756bt3uc0v"},
    {"\u30D1\u30D5\u30A3\u30FCde\u30EB\u30F3\u30D0", "de-jg4avhby1noc0d"},
    {"-> $1.00 <-", "-> $1.00 <--"},
    {"\U0001F600x", "x-iv3s"},
};

TEST(PunycodeTests, EncodesAndDecodesTheSamples) {
  for (const auto& [text, punycode] : samples) {
    EXPECT_EQ(Punycode::encode(text), punycode) << text;
    EXPECT_EQ(Punycode::decode(punycode), text) << punycode;
  }
}

TEST(PunycodeTests, DecodingLimitsAndFaults) {
  // The first row claims only that a leading hyphen changes nothing, whatever "abc" decodes to.
  const std::vector<std::pair<std::string, MaybeText>> cases{
      {"-abc", Punycode::decode("abc")},
      {"abc-", "abc"},
      {"BCHER-KVA", "B\u00FCCHER"},  // digits are read in either case; the basic part keeps its own
      {"bcher-kv\u00E4", std::nullopt},
      {"b\u00FCcher-kva", std::nullopt},  // the basic part must be ASCII
      {"bcher-kv", std::nullopt},         // ends inside a number
      {"bcher-k!a", std::nullopt},
      {"99999999999999999999", std::nullopt},  // overflow
      {"", ""},
      {"-", ""},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(Punycode::decode(input), expected) << input;

  // With its hyphen this input is 256 characters long and still accepted; the next two have 257,
  // with and without a hyphen, and are refused.
  EXPECT_EQ(Punycode::decode(std::string(255, 'a') + "-"), std::string(255, 'a'));
  EXPECT_FALSE(Punycode::decode(std::string(256, 'a') + "-"));
  EXPECT_FALSE(Punycode::decode(std::string(257, 'a')));
  EXPECT_FALSE(Punycode::decode(std::string(200000, 'a')));
}

TEST(PunycodeTests, RefusesSurrogatesAndCodePointsBeyondUnicode) {
  // The reference encoder is used because it accepts any value, and its digits are ASCII, so the
  // UTF-8 form is the label itself.
  auto encodedAlone = [](char32_t c) { return codePointsToUtf8(referenceEncode(std::u32string(1, c))); };
  EXPECT_EQ(Punycode::decode(encodedAlone(0xD7FF)), "\uD7FF");
  EXPECT_FALSE(Punycode::decode(encodedAlone(0xD800)));
  EXPECT_FALSE(Punycode::decode(encodedAlone(0xDFFF)));
  EXPECT_EQ(Punycode::decode(encodedAlone(0x10FFFF)), "\U0010FFFF");
  EXPECT_FALSE(Punycode::decode(encodedAlone(0x110000)));
}

TEST(PunycodeTests, MatchesThePassByPassEncoding) {
  // A fixed seed and plain remainders, not a library distribution, give the same texts with any
  // standard library. The small alphabet makes repeated code points and hyphens inside the text
  // common.
  std::mt19937 random(20261216);
  const std::vector<char32_t> alphabet{U'a', U'-', U'7', 0xE9, 0xFC, 0x430, 0x441, 0x4E2D, 0x6587, 0x1F600, 0x10FFFF};
  for (int round = 0; round < 500; ++round) {
    std::u32string text;
    const auto length = random() % 24;
    for (std::uint32_t i = 0; i < length; ++i) text += alphabet[random() % alphabet.size()];
    const auto encoded = Punycode::encode(text);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(*encoded, referenceEncode(text)) << codePointsToUtf8(text);
    EXPECT_EQ(Punycode::decode(codePointsToUtf8(*encoded)), codePointsToUtf8(text));
  }
}

TEST(PunycodeTests, HostileLabelsStayBounded) {
  // Tens of thousands of distinct code points in one label: encoded without a pass per code
  // point, and far too long to be decoded back.
  std::u32string label;
  // Each of these code points needs at least one digit, so the label has 20000 characters or more,
  // against the 256 that decode accepts.
  for (char32_t c = 0x4E00; c < 0x4E00 + 20000; ++c) label += c;
  const auto encoded = Punycode::encode(label);
  ASSERT_TRUE(encoded);
  EXPECT_FALSE(Punycode::decode(codePointsToUtf8(*encoded)));
}

}  // namespace
}  // namespace letterwise
