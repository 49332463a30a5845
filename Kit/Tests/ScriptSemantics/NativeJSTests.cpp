/*
 * Checks number formatting, trimming, case mapping, numeric conversion, searching and UTF-8 output
 * against literal results, many of them the ones JavaScript gives for the same input. The last
 * test drives an NJSForwardFinder, which remembers its previous search, so there the order of
 * calls is what is being tested.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise {
namespace {

TEST(NativeJSTests, NumberString) {
  EXPECT_EQ(NJS::numberString(-0.0), "0");
  EXPECT_EQ(NJS::numberString(123), "123");
  EXPECT_EQ(NJS::numberString(-9007199254740992.0), "-9007199254740992");
  EXPECT_EQ(NJS::numberString(9007199254740992.0), "9007199254740992");
  EXPECT_EQ(NJS::numberString(1e20), "100000000000000000000");
  EXPECT_EQ(NJS::numberString(1.2345e20), "123450000000000000000");
  EXPECT_EQ(NJS::numberString(NAN), "NaN");
  EXPECT_EQ(NJS::numberString(-INFINITY), "-Infinity");
  EXPECT_EQ(NJS::numberString(0.5), "0.5");
}

TEST(NativeJSTests, WhitespaceTrimAndCollapse) {
  EXPECT_EQ(NJS::trim(JSString(u"\u3000\uFEFF\u3000")), u"");
  EXPECT_EQ(NJS::trim(JSString(u"\u200Bx\u0085")), u"\u200Bx\u0085");
  EXPECT_EQ(NJS::trim(JSString(u" \t a b \u2029")), u"a b");
  EXPECT_EQ(NJS::collapseWhitespace(u"a \t\r\nb"), u"a b");
  EXPECT_EQ(NJS::collapseWhitespace(u"  x"), u" x");
  int members = 0;
  // The counter is wider than char16_t: a 16-bit one would wrap from 0xFFFF to 0 and the loop
  // would not end.
  for (char32_t u = 0; u < 0x10000; ++u) members += NJS::isWhitespace(static_cast<char16_t>(u));
  EXPECT_EQ(members, 25);
}

TEST(NativeJSTests, CaseMapping) {
  EXPECT_EQ(NJS::toUpperCase(u"straße"), u"STRASSE");
  EXPECT_EQ(NJS::toLowerCase(u"ABC"), u"abc");
  EXPECT_EQ(NJS::toLowerCase(JSString{0x0041, 0xD800}), (JSString{0x0061, 0xFFFD}));
  EXPECT_EQ(NJS::toLowerCase(u"İ"), u"i\u0307");
}

TEST(NativeJSTests, NumberParsingAndConversions) {
  EXPECT_TRUE(std::isnan(NJS::parseDecimal(u"")));
  EXPECT_EQ(NJS::parseDecimal(u"0000000000000001"), 1);
  // 2^53 + 1 has no double of its own and rounds to the even neighbour, 2^53.
  EXPECT_EQ(NJS::parseDecimal(u"9007199254740993"), 9007199254740992.0);
  EXPECT_EQ(NJS::parseHex(u"fF"), 255);
  EXPECT_TRUE(std::isnan(NJS::parseHex(u"")));
  EXPECT_EQ(NJS::toInt32(2147483648.0), -2147483648);
  EXPECT_EQ(NJS::toInt32(-1), -1);
  EXPECT_EQ(NJS::toInt32(4294967296.5), 0);
  EXPECT_EQ(NJS::toUint16(65537), 1);
  EXPECT_EQ(NJS::toUint16(-1), 65535);
  EXPECT_EQ(NJS::toUint16(NAN), 0);
  EXPECT_EQ(NJS::clampToInt(1e300), 4611686018427387903LL);
  EXPECT_EQ(NJS::clampToInt(-3.9), -3);
  EXPECT_EQ(NJS::clampToInt(NAN), 0);
}

TEST(NativeJSTests, IndexOf) {
  // An empty needle matches at the start position clamped to the text: 10 becomes 3, the length.
  EXPECT_EQ(NJS::indexOf(u"abc", u"", 10), 3u);
  EXPECT_EQ(NJS::indexOf(u"abc", u"", -5), 0u);
  // With true, the text is lower-cased but the needle is not, so the needle must already be in
  // lower case: "xb" matches at 1, while "Xb" finds nothing.
  EXPECT_EQ(NJS::indexOf(u"aXbc", u"xb", 0, true), 1u);
  EXPECT_EQ(NJS::indexOf(u"aXbc", u"Xb", 0, true), std::nullopt);
  EXPECT_EQ(NJS::indexOf(u"aXbc", u"Xb", 0, false), 1u);
  EXPECT_EQ(NJS::indexOf(u"abcabc", u"bc", 2), 4u);
  EXPECT_EQ(NJS::indexOf(u"ab", u"abc", 0), std::nullopt);
  EXPECT_EQ(NJS::indexOf(u"abcb", u'b', 2), 3u);
}

TEST(NativeJSTests, AppendUTF8) {
  auto encode = [](JSStringView slice) {
    Bytes out;
    NJS::appendUTF8(slice, out);
    return out;
  };
  EXPECT_EQ(encode(JSString{0xD83D, 0xDE00}), (Bytes{0xF0, 0x9F, 0x98, 0x80}));
  EXPECT_EQ(encode(JSString{0xDE00}), (Bytes{0xEF, 0xBF, 0xBD}));
  JSString parent{u'a', 0xD83D, 0xDE00};
  // The view ends between the two surrogate halves. The encoder must stop there and write U+FFFD;
  // reading on into the parent would complete the pair.
  EXPECT_EQ(encode(JSStringView(parent).substr(0, 2)), (Bytes{'a', 0xEF, 0xBF, 0xBD}));
  EXPECT_EQ(encode(u"é€"), (Bytes{0xC3, 0xA9, 0xE2, 0x82, 0xAC}));
}

TEST(NativeJSTests, ForwardFinderMemo) {
  NJSForwardFinder finder;
  int searches = 0;
  auto answer7 = [&](std::size_t) -> std::optional<std::size_t> {
    ++searches;
    return 7;
  };
  EXPECT_EQ(finder.next(5, answer7), 7u);
  // The search from 5 gave 7, so there is no match at 5 or 6 and the answer holds for 6 as well.
  EXPECT_EQ(finder.next(6, answer7), 7u);
  EXPECT_EQ(searches, 1);
  finder.next(10, answer7);
  EXPECT_EQ(searches, 2);
  // Going back needs a new search: a match between 3 and the last start would otherwise be missed.
  finder.next(3, answer7);
  EXPECT_EQ(searches, 3);

  NJSForwardFinder none;
  int noneSearches = 0;
  auto nothing = [&](std::size_t) -> std::optional<std::size_t> {
    ++noneSearches;
    return std::nullopt;
  };
  none.next(5, nothing);
  // Nothing from 5 on means nothing from 9 on, so a failed search is remembered too.
  EXPECT_EQ(none.next(9, nothing), std::nullopt);
  EXPECT_EQ(noneSearches, 1);
}

}  // namespace
}  // namespace letterwise
