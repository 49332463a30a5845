/*
 * Pins the MIME header functions to exact results: encoded words, Base64, comments, structured
 * headers, percent escapes and the parameter map a parsed header carries. The three longer tests
 * walk a table and put each input in a SCOPED_TRACE, so a failure names its row, and EXPECT_EQ
 * lets the remaining rows run. paramsOf flattens a NativeParams into pairs in key order, which
 * makes the order of parameters part of what is compared.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/MIME/NativeMIMEHeaders.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

using NativeMIMEHeaders::decodeWords;

struct WordsCase {
  JSString input;
  JSString expected;
};

TEST(NativeMIMEHeadersTests, DecodesEncodedWords) {
  // In the split-character rows the byte C3 ends one word and A8 opens the next. Neither is valid
  // UTF-8 alone, so gluing gives è, while word by word gives two U+FFFD. The last input needs its
  // explicit length of 12: it contains NUL units, and a string made from the bare literal would
  // stop at the first.
  const WordsCase cases[] = {
      {u"plain subject", u"plain subject"},
      {u"=?utf-8?B?w6k=?=", u"é"},
      {u"=?UTF-8?Q?caf=C3=A9_au_lait?=", u"café au lait"},
      {u"=?utf-8?q?a?=", u"a"},
      {u"=?utf-8?B?4oKs?= =?utf-8?B?eA==?=", u"€x"},
      // One character split over two words: glued before decoding.
      {u"=?utf-8?B?YWLD?= =?utf-8?B?qA==?=", u"abè"},
      {u"=?utf-8?Q?=C3?= =?utf-8?Q?=A8?=", u"è"},
      // Different spellings of the charset are not glued; word by word leaves U+FFFD.
      {u"=?UTF-8?B?YWLD?= =?utf-8?B?qA==?=", u"ab\uFFFD\uFFFD"},
      {u"=?utf-8?Q?a?= b", u"a b"},
      {u"x =?utf-8?Q?a?=", u"x a"},
      {u"=?x-unknown?Q?=E9?=", u"é"},
      {u"=?utf-8?Q?= 41?=", u"A"},
      {u"=?utf-8?Q?a=?=", u"a="},
      {u"=?utf-8*en?Q?x?=", u"x"},
      {u"=?iso-8859-1?Q?caf=E9?=", u"café"},
      {u"=?utf-8?X?abc?=", u"=?utf-8?X?abc?="},
      {u"=?utf 8?Q?abc?=", u"=?utf 8?Q?abc?="},
      {JSString(u"a__\0JOIN\0__b", 12), u"ab"},
  };
  for (const WordsCase& c : cases) {
    SCOPED_TRACE(utf16ToUtf8(c.input));
    EXPECT_EQ(decodeWords(c.input), c.expected);
  }
}

TEST(NativeMIMEHeadersTests, DecodesBase64Leniently) {
  struct Case {
    std::string_view input;
    Bytes expected;
  };
  // A lone last character still yields three bytes: R is 17, shifted left by two is 0x44, then two
  // zeros. An "=" inside a group counts as 0 and decoding goes on: QU=D is 16, 20, 0, 3, which
  // packs into 41 40 03.
  const Case cases[] = {
      {"QQ", {0x41}},
      {"QUI", {0x41, 0x42}},
      {"QUJD", {0x41, 0x42, 0x43}},
      {"QUJDR", {0x41, 0x42, 0x43, 0x44, 0x00, 0x00}},
      {"QQ==", {0x41}},
      {"=", {0x00, 0x00}},
      {"", {}},
      {"QU=D", {0x41, 0x40, 0x03}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(NativeMIMEHeaders::decodeBase64(asBytes(c.input)), c.expected);
  }
}

TEST(NativeMIMEHeadersTests, StripsComments) {
  // Only the comment itself goes, so the spaces on both sides stay and end up side by side. The
  // escaped parenthesis does not close it.
  EXPECT_EQ(NativeMIMEHeaders::stripComments(u"a (b \\) c) d"), u"a  d");
  EXPECT_EQ(NativeMIMEHeaders::stripComments(u"\"a(b)\""), u"\"a(b)\"");
  EXPECT_EQ(NativeMIMEHeaders::stripComments(u"a (b (c) d) e"), u"a  e");
  // An unclosed comment swallows the rest of the input.
  EXPECT_EQ(NativeMIMEHeaders::stripComments(u"a ( b"), u"a ");
  EXPECT_EQ(NativeMIMEHeaders::stripComments(u"a) \\(b"), u"a) \\(b");
}

using Params = std::vector<std::pair<JSString, JSString>>;

Params paramsOf(const NativeParams& params) {
  Params out;
  // The dereference relies on get returning a value for each key that keys() lists.
  for (const JSString& key : params.keys()) out.emplace_back(key, *params.get(key));
  return out;
}

struct StructuredCase {
  JSString input;
  JSString value;
  Params params;
};

TEST(NativeMIMEHeadersTests, ParsesStructuredHeaders) {
  // A name without "=" becomes an empty parameter only at the end; earlier it runs into the next
  // name, as in "a; b". Numbered pieces join by number, not by position, so 2, 0, 1 still gives
  // abc. An extended filename* replaces the plain value but keeps its place ahead of b.
  const StructuredCase cases[] = {
      {u"Text/HTML; Charset=UTF-8 (comment)", u"text/html", {{u"charset", u"UTF-8"}}},
      {u"Text/HTML; Charset=\"UTF-8\"", u"text/html", {{u"charset", u"UTF-8"}}},
      {u"attachment; filename=\"a;b.txt\"", u"attachment", {{u"filename", u"a;b.txt"}}},
      {u"attachment; filename=a\\\"b", u"attachment", {{u"filename", u"a\"b"}}},
      {u"text/plain; format=flowed; delsp", u"text/plain", {{u"format", u"flowed"}, {u"delsp", u""}}},
      {u"text/plain; a; b=1", u"text/plain", {{u"a; b", u"1"}}},
      {u"x; __proto__=1; y=2", u"x", {{u"y", u"2"}}},
      {u"x; y=2\\", u"x", {{u"y", u"2"}}},
      {u"", u"", {}},
      {u"attachment; filename*=utf-8''%C3%A9t%C3%A9.txt", u"attachment", {{u"filename", u"été.txt"}}},
      {u"attachment; filename*=''%C3%A9.txt", u"attachment", {{u"filename", u"é.txt"}}},
      {u"a; filename*0=a; filename*1=b; filename*2=c", u"a", {{u"filename", u"abc"}}},
      {u"a; filename*0=\"a\"; filename*1=\"b\"; filename*2=\"c\"", u"a", {{u"filename", u"abc"}}},
      {u"a; filename*2=c; filename*0=a; filename*1=b", u"a", {{u"filename", u"abc"}}},
      {u"a; filename*0*=iso-8859-1''%E9; filename*1=x", u"a", {{u"filename", u"éx"}}},
      {u"a; filename=plain.txt; b=1; filename*=utf-8''x.txt", u"a", {{u"filename", u"x.txt"}, {u"b", u"1"}}},
      {u"a; filename*=utf-8''a%0Ab", u"a", {{u"filename", u"a\nb"}}},
      {u"a; filename*=\"utf-8''a\nb\"", u"a", {{u"filename", u"utf-8''a\nb"}}},
      {u"a; name*x=1", u"a", {{u"name*x", u"1"}}},
      {u"a; __proto__*=x", u"a", {}},
  };
  for (const StructuredCase& c : cases) {
    SCOPED_TRACE(utf16ToUtf8(c.input));
    NativeStructuredHeader header = NativeMIMEHeaders::parseStructuredHeader(c.input);
    EXPECT_EQ(header.value, c.value);
    EXPECT_EQ(paramsOf(header.params), c.params);
  }
}

TEST(NativeMIMEHeadersTests, DecodesPercentEscapesInACharset) {
  EXPECT_EQ(NativeMIMEHeaders::decodeURIComponentWithCharset(u"%e9%", u"iso-8859-1"), u"é%");
  EXPECT_EQ(NativeMIMEHeaders::decodeURIComponentWithCharset(u"é%4", std::nullopt), u"é%4");
  // The emoji is a surrogate pair in UTF-16, and one U+FFFD comes out for each of its two units.
  EXPECT_EQ(NativeMIMEHeaders::decodeURIComponentWithCharset(u"\U0001F600", u""), u"\uFFFD\uFFFD");
}

TEST(NativeMIMEHeadersTests, ParamsBehaveLikeAScriptObject) {
  NativeParams params;
  params.set(u"a", u"1");
  params.set(u"b", u"2");
  // Setting a key again changes its value and keeps its position, so a stays before b.
  params.set(u"a", u"3");
  params.set(NativeParams::proto, u"x");
  EXPECT_EQ(paramsOf(params), (Params{{u"a", u"3"}, {u"b", u"2"}}));
  // Setting nullopt takes the key off the list, rather than leaving it with an empty value.
  params.set(u"a", std::nullopt);
  EXPECT_EQ(params.keys(), std::vector<JSString>{u"b"});
  params.set(u"c", u"4");
  params.set(u"d", u"5");
  params.remove({u"b", u"d"});
  EXPECT_EQ(paramsOf(params), (Params{{u"c", u"4"}}));
}

}  // namespace
}  // namespace letterwise
