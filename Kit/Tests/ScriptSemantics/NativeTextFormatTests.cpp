/*
 * Compares the header blocks built from a NativeMIMEMessage, as HTML and as plain text, with their
 * exact expected output, along with the escaping, date and line folding helpers. The same sample
 * message goes through both formatters, so differences between the two forms show up side by side.
 * A Warnings list is passed into each header call and collects what the formatter could not read.
 * Dates are shown in New York time, which keeps the results independent of the machine's own zone.
 */
#include <gtest/gtest.h>

#include <memory>

#include "LetterwiseKit/Platform/TimeZone.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeTextFormat.hpp"

namespace letterwise {
namespace {

const TimeZone& newYork() {
  // Looked up once and kept for the whole run, so the returned reference stays valid. The result
  // is dereferenced unchecked, so the zone must exist where the tests run.
  static const TimeZone zone = *TimeZone::named("America/New_York");
  return zone;
}

NativeAddressEntry mailbox(std::optional<JSString> address, JSString name) { return {std::move(address), std::move(name), std::nullopt}; }

NativeMIMEMessage sampleMessage() {
  NativeMIMEMessage message;
  message.from = mailbox(u"a1", u"Ann");
  message.subject = u" Q&A? ";
  message.date = u"2024-01-15T10:00:00.000Z";
  // The same instant as the date text, 10:00 UTC, which is 05:00 in New York in January.
  message.dateMs = 1705312800000;
  message.to = std::vector<NativeAddressEntry>{
      mailbox(u"a1", u"Ann"),
      NativeAddressEntry{std::nullopt, u"Team", std::vector<NativeAddressEntry>{mailbox(u"b1", u"Bob"), mailbox(u"c1", u"")}},
  };
  // Present but empty, unlike an unset list. Neither header block shows a Cc row for it.
  message.cc = std::vector<NativeAddressEntry>{};
  return message;
}

TEST(NativeTextFormatTests, HtmlHeaderBlock) {
  Warnings warnings(10);
  // The subject is trimmed before it is escaped. The date row keeps the original text in data-date
  // and shows the local time. An entry without a name shows its address in angle brackets, and a
  // group ends in a semicolon instead of a comma.
  JSString expected =
      u"<div class=\"postal-email-header\"><div class=\"postal-email-header-row\">"
      u"<div class=\"postal-email-header-key\">From</div><div class=\"postal-email-header-value\">"
      u"<a href=\"mailto:a1\" class=\"postal-email-address\">Ann</a></div>"
      u"</div>\n<div class=\"postal-email-header-row\">"
      u"<div class=\"postal-email-header-key\">Subject</div>"
      u"<div class=\"postal-email-header-value postal-email-header-subject\">Q&#x26;A&#x3F;</div>"
      u"</div>\n<div class=\"postal-email-header-row\">"
      u"<div class=\"postal-email-header-key\">Date</div>"
      u"<div class=\"postal-email-header-value postal-email-header-date\" data-date=\"2024-01-15T10:00:00.000Z\">"
      u"1/15/2024, 05:00:00</div>"
      u"</div>\n<div class=\"postal-email-header-row\">"
      u"<div class=\"postal-email-header-key\">To</div><div class=\"postal-email-header-value\">"
      u"<a href=\"mailto:a1\" class=\"postal-email-address\">Ann</a> "
      u"<span class=\"postal-email-address-separator\">, </span> "
      u"<span class=\"postal-email-address-group\">Team:</span> "
      u"<a href=\"mailto:b1\" class=\"postal-email-address\">Bob</a> "
      u"<span class=\"postal-email-address-separator\">, </span> "
      u"<a href=\"mailto:c1\" class=\"postal-email-address\">&#x3C;c1&#x3E;</a> "
      u"<span class=\"postal-email-address-group\">;</span></div>"
      u"</div></div>";
  EXPECT_EQ(NativeTextFormat::formatHtmlHeader(sampleMessage(), newYork(), warnings), expected);
  EXPECT_TRUE(warnings.list().empty());
}

TEST(NativeTextFormatTests, TextHeaderBlock) {
  Warnings warnings(10);
  JSString toLine = u"To:      Ann <a1>, Team:Bob <b1>, c1;";
  // The divider is as long as the longest line, here the To line with 37 characters. Values start
  // in column 10 because "Subject: ", the widest key, takes nine.
  JSString divider(toLine.size(), u'-');
  JSString expected = u"\n" + divider + u"\nFrom:    Ann <a1>\nSubject: Q&A?\nDate:    1/15/2024, 05:00:00\n" + toLine +
                      u"\n" + divider + u"\n";
  EXPECT_EQ(NativeTextFormat::formatTextHeader(sampleMessage(), newYork(), warnings), expected);
}

TEST(NativeTextFormatTests, EmptyHeaderBlocks) {
  Warnings warnings(10);
  NativeMIMEMessage empty;
  empty.subject = u"";
  empty.to = std::vector<NativeAddressEntry>{};
  EXPECT_EQ(NativeTextFormat::formatHtmlHeader(empty, newYork(), warnings), u"<div class=\"postal-email-header\"></div>");
  // The block keeps its frame without rows: both dividers have length zero, so just the four line
  // breaks around them remain.
  EXPECT_EQ(NativeTextFormat::formatTextHeader(empty, newYork(), warnings), u"\n\n\n\n");
}

TEST(NativeTextFormatTests, AddressesWithoutNameOrAddress) {
  Warnings warnings(10);
  NativeMIMEMessage message;
  message.from = mailbox(std::nullopt, u"Nobody");
  JSString html = NativeTextFormat::formatHtmlHeader(message, newYork(), warnings);
  EXPECT_NE(html.find(u"<a href=\"mailto:undefined\" class=\"postal-email-address\">Nobody</a>"), JSString::npos);
  // The padding follows the keys actually present. With From alone, one space is enough.
  EXPECT_NE(NativeTextFormat::formatTextHeader(message, newYork(), warnings).find(u"From: Nobody <undefined>\n"), JSString::npos);
  message.from = mailbox(u"a@b.c", u"");
  html = NativeTextFormat::formatHtmlHeader(message, newYork(), warnings);
  EXPECT_NE(html.find(u">&#x3C;a@b.c&#x3E;</a>"), JSString::npos);
  EXPECT_NE(NativeTextFormat::formatTextHeader(message, newYork(), warnings).find(u"From: a@b.c\n"), JSString::npos);
}

// A nested message whose Date header cannot be read shows the date as written, and the
// carrying message gets one warning, however many blocks are written.
TEST(NativeTextFormatTests, UnreadableDateIsShownAsWritten) {
  Warnings warnings(10);
  warnings.add("earlier warning");
  NativeMIMEMessage message;
  message.date = u"Someday <soon>";
  JSString html = NativeTextFormat::formatHtmlHeader(message, newYork(), warnings);
  EXPECT_NE(html.find(u"data-date=\"Someday &#x3C;soon&#x3E;\">Someday &#x3C;soon&#x3E;</div>"), JSString::npos);
  JSString text = NativeTextFormat::formatTextHeader(message, newYork(), warnings);
  // "Date: Someday <soon>" has 20 characters, hence 20 dashes. The text form does not escape the
  // brackets.
  EXPECT_EQ(text, u"\n--------------------\nDate: Someday <soon>\n--------------------\n");
  EXPECT_EQ(warnings.list(), (std::vector<std::string>{"earlier warning", std::string(NativeTextFormat::unreadableDateWarning)}));
}

TEST(NativeTextFormatTests, EscapingAndTextToHtml) {
  EXPECT_EQ(NativeTextFormat::escapeHtml(u" Q&A? "), u"Q&#x26;A&#x3F;");
  EXPECT_EQ(NativeTextFormat::escapeHtml(u"<\"'>"), u"&#x3C;&#x22;&#x27;&#x3E;");
  // The text is trimmed before line breaks become tags, so the final newline leaves no empty line
  // behind.
  EXPECT_EQ(NativeTextFormat::textToHtml(u"  a\nb\n"), u"<div>a<br />b</div>");
  EXPECT_EQ(NativeTextFormat::textToHtml(u"a\r\nb"), u"<div>a\r<br />b</div>");
}

TEST(NativeTextFormatTests, FormatsDatesInTheGivenZone) {
  EXPECT_EQ(NativeTextFormat::formatDate(1709805903000, newYork()), u"3/7/2024, 05:05:03");
  EXPECT_EQ(NativeTextFormat::formatDate(1709805903999, newYork()), u"3/7/2024, 05:05:03");
  // Milliseconds are rounded down, not towards zero: -1 belongs to the second before the epoch.
  // Rounding towards zero would show 19:00:00.
  EXPECT_EQ(NativeTextFormat::formatDate(-1, newYork()), u"12/31/1969, 18:59:59");
}

TEST(NativeTextFormatTests, FoldsLongValues) {
  // 39 + 1 + 40 makes 80 characters, which is enough to fold. The break goes after the space, so
  // the space stays on the first line.
  JSString eighty = JSString(39, u'a') + u" " + JSString(40, u'b');
  EXPECT_EQ(NativeTextFormat::foldLines(eighty), JSString(39, u'a') + u" \r\n" + JSString(40, u'b'));
  JSString unbroken(81, u'x');
  EXPECT_EQ(NativeTextFormat::foldLines(unbroken), unbroken);
  JSString longRun = JSString(100, u'x') + u"  y";
  // With no earlier place to break, the line runs past the limit and breaks after the whole run of
  // spaces.
  EXPECT_EQ(NativeTextFormat::foldLines(longRun), JSString(100, u'x') + u"  \r\ny");
  JSString withBreak = JSString(10, u'a') + u"\r\n" + JSString(90, u'b');
  EXPECT_EQ(NativeTextFormat::foldLines(withBreak), withBreak);
  EXPECT_EQ(NativeTextFormat::foldLines(u"short"), u"short");

  // Folded lines of a text header continue under the value, trimmed.
  Warnings warnings(10);
  NativeMIMEMessage message;
  message.subject = JSString(50, u's') + u" " + JSString(50, u't');
  JSString text = NativeTextFormat::formatTextHeader(message, newYork(), warnings);
  JSString first = u"Subject: " + JSString(50, u's');
  JSString second = u"         " + JSString(50, u't');
  // Both lines are 9 + 50 = 59 characters long once the space at the fold is trimmed, so either
  // gives the divider's length.
  JSString divider(second.size(), u'-');
  EXPECT_EQ(text, u"\n" + divider + u"\n" + first + u"\n" + second + u"\n" + divider + u"\n");
}

}  // namespace
}  // namespace letterwise
