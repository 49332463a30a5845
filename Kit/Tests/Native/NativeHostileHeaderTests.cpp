/*
 * Runs the native header routines over values about a megabyte long, each made by repeating one
 * short piece. A single loop hands every value to the decoding, parsing and date routines, then
 * puts it in a message whose header is formatted as HTML and as text. Several results are not
 * looked at, since returning without a throw or a crash is what those calls are tested for.
 */
#include <gtest/gtest.h>

#include <memory>

#include <unicode/timezone.h>

#include "LetterwiseKit/Native/NativeAddressParser.hpp"
#include "LetterwiseKit/Native/NativeJSDate.hpp"
#include "LetterwiseKit/Native/NativeMIMEHeaders.hpp"
#include "LetterwiseKit/Native/NativeTextFormat.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

constexpr std::size_t mebibyte = 1 << 20;

// Appends whole pieces, so the result may run a little past the length: seven units repeated give
// 1048579, three more than asked. The reserve leaves room for that. The piece must not be empty,
// or the loop would never end.
JSString repeated(JSStringView piece, std::size_t length = mebibyte) {
  JSString out;
  out.reserve(length + piece.size());
  while (out.size() < length) out += piece;
  return out;
}

// Header values up to the MIME parser's limit, in the shapes that make a literal reading
// of the rules retry at every position. Every routine must get through all of them; the
// speed itself is measured in bench/header_values.
std::vector<JSString> hostileValues() {
  return {
      repeated(u"a"),
      repeated(u"a."),
      repeated(u"a "),
      repeated(u"<"),
      repeated(u"("),
      repeated(u")"),
      repeated(u"\""),
      repeated(u"\\"),
      repeated(u"g:"),
      repeated(u"=?"),
      repeated(u"=?a?"),
      repeated(u"=?utf-8?B?QUFB?= "),
      repeated(u"=?utf-8?B?w6k?= =?UTF-8?B?w6k?= "),
      repeated(u"=?utf-8?Q?=C3?= "),
      repeated(u"=?utf-8?Q?a?="),
      repeated(u"a*0=x; "),
      repeated(u"a=\"x;"),
      repeated(u"1"),
      repeated(u"-"),
  };
}

TEST(NativeHostileHeaderTests, EveryRoutineGetsThroughLongHostileValues) {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("Europe/Berlin"));
  std::vector<std::string> warnings;
  for (const JSString& value : hostileValues()) {
    SCOPED_TRACE(utf16ToUtf8(JSStringView(value).substr(0, 20)));
    JSString decoded = NativeMIMEHeaders::decodeWords(value);
    // Decoding may only shorten a value, since an encoded word takes more units than the text it
    // yields.
    EXPECT_LE(decoded.size(), value.size());
    NativeMIMEHeaders::stripComments(value);
    NativeMIMEHeaders::parseStructuredHeader(value);
    std::vector<NativeAddressEntry> entries = NativeAddressParser::parse(value);
    // None of the pieces contains an @, so there is no address to find.
    EXPECT_FALSE(NativeAddressParser::findLooseAddress(value).has_value());
    NativeJSDate::parse(value, *zone);

    NativeMIMEMessage message;
    message.subject = value;
    message.to = entries;
    NativeTextFormat::formatHtmlHeader(message, *zone, warnings);
    NativeTextFormat::formatTextHeader(message, *zone, warnings);
  }
  EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace letterwise
