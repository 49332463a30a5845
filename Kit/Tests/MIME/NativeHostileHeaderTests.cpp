#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "LetterwiseKit/MIME/NativeAddressParser.hpp"
#include "LetterwiseKit/MIME/NativeMIMEHeaders.hpp"
#include "LetterwiseKit/Platform/TimeZone.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJSDate.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeTextFormat.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

constexpr std::size_t mebibyte = 1 << 20;

JSString repeated(JSStringView piece, std::size_t length = mebibyte) {
  JSString out;
  out.reserve(length + piece.size());
  while (out.size() < length) out += piece;
  return out;
}

// Header values up to the MIME parser's limit are made by repeating these pieces: the
// shapes that make a literal reading of the rules retry at every position. Every routine
// must get through all of them; the speed itself is measured in bench/header_values.
constexpr JSStringView hostilePieces[] = {
    u"a",
    u"a.",
    u"a ",
    u"<",
    u"(",
    u")",
    u"\"",
    u"\\",
    u"g:",
    u"=?",
    u"=?a?",
    u"=?utf-8?B?QUFB?= ",
    u"=?utf-8?B?w6k?= =?UTF-8?B?w6k?= ",
    u"=?utf-8?Q?=C3?= ",
    u"=?utf-8?Q?a?=",
    u"a*0=x; ",
    u"a=\"x;",
    u"1",
    u"-",
};

TEST(NativeHostileHeaderTests, EveryRoutineGetsThroughLongHostileValues) {
  const TimeZone zone = *TimeZone::named("Europe/Berlin");
  Warnings warnings(10);
  for (JSStringView piece : hostilePieces) {
    SCOPED_TRACE(utf16ToUtf8(piece));
    const JSString value = repeated(piece);
    JSString decoded = NativeMIMEHeaders::decodeWords(value);
    EXPECT_LE(decoded.size(), value.size());
    NativeMIMEHeaders::stripComments(value);
    NativeMIMEHeaders::parseStructuredHeader(value);
    std::vector<NativeAddressEntry> entries = NativeAddressParser::parse(value);
    EXPECT_FALSE(NativeAddressParser::findLooseAddress(value).has_value());
    NativeJSDate::parse(value, zone);

    NativeMIMEMessage message;
    message.subject = value;
    message.to = std::move(entries);
    NativeTextFormat::formatHtmlHeader(message, zone, warnings);
    NativeTextFormat::formatTextHeader(message, zone, warnings);
  }
  EXPECT_TRUE(warnings.list().empty());
}

}  // namespace
}  // namespace letterwise
