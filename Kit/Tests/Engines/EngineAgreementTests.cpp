// The native engine mirrors the script engine for Internet messages: both must read the
// subject, parties, date, bodies and attachment names of a message alike.
// Built once the native engine is part of the library.
#if __has_include("LetterwiseKit/Engines/NativeMessageParser.hpp")

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "LetterwiseKit/Analysis/MessageAnalyzer.hpp"
#include "LetterwiseKit/Encodings/NativeTextDecoder.hpp"
#include "LetterwiseKit/Engines/NativeMessageParser.hpp"
#include "LetterwiseKit/Engines/Script/JSCMessageParser.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Platform/FileReader.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJSDate.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"
#include "Support/MsgBuilder.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

using test::bytesOf;

JSCMessageParser& scriptEngine() {
  static JSCMessageParser parser;
  return parser;
}

std::string addressText(const MailAddress& address) { return address.name.value_or("-") + " <" + address.email + ">"; }

std::string listText(const std::vector<MailAddress>& list) {
  std::string text;
  for (const auto& address : list) text += addressText(address) + "; ";
  return text;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += name + "|";
  return text;
}

// The fields both engines fill, as comparable text.
const std::vector<std::pair<std::string, std::function<std::string(const ParsedMessage&)>>>& fields() {
  static const std::vector<std::pair<std::string, std::function<std::string(const ParsedMessage&)>>> list{
      {"subject", [](const ParsedMessage& m) { return m.subject; }},
      {"from", [](const ParsedMessage& m) { return m.from ? addressText(*m.from) : "none"; }},
      {"sender", [](const ParsedMessage& m) { return m.sender ? addressText(*m.sender) : "none"; }},
      {"to", [](const ParsedMessage& m) { return listText(m.to); }},
      {"cc", [](const ParsedMessage& m) { return listText(m.cc); }},
      {"date", [](const ParsedMessage& m) { return m.date ? std::to_string(m.date->milliseconds()) : "none"; }},
      {"text", [](const ParsedMessage& m) { return m.text.value_or("(none)"); }},
      {"html", [](const ParsedMessage& m) { return m.html.value_or("(none)"); }},
      {"attachmentNames", [](const ParsedMessage& m) { return joined(m.attachmentNames); }},
  };
  return list;
}

// The fields in which the two readings of one message differ; "outcome" when one engine
// fails and the other does not.
std::vector<std::string> differences(ByteView data, const std::string& name, MailFormat format) {
  std::optional<ParsedMessage> script;
  std::optional<ParsedMessage> native;
  try {
    script = scriptEngine().parse(data, name, format);
  } catch (const MailParseError&) {
  }
  try {
    native = NativeMessageParser().parse(data, name, format);
  } catch (const MailParseError&) {
  }
  if (script.has_value() != native.has_value()) return {"outcome"};
  std::vector<std::string> differing;
  if (!script) return differing;
  for (const auto& [field, text] : fields()) {
    if (text(*script) != text(*native)) differing.push_back(field);
  }
  return differing;
}

TEST(EngineAgreementTests, BothEnginesReadOurMessagesAlike) {
  const std::vector<std::string> messages{
      "Subject: =?iso-8859-1?Q?Gr=FC=DFe?=\r\nFrom: \"Ann\" <ann@example.com>\r\n"
      "To: bob@example.com, Team: c@example.com, d@example.com;\r\nCc: Cy <cy@example.com>\r\n"
      "Date: Mon, 15 Jan 2024 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
      "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
      "Gr=FC=DFe\r\n--b\r\nContent-Type: application/pdf; name=\"r.pdf\"\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0=\r\n--b--\r\n",
      "From: a@example.com\r\n\r\nNo subject, no date.\r\n",
      // A nested message whose date cannot be read: shown as written by both.
      "Subject: outer\r\nDate: Thu, 07 Mar 2024 09:05:03 +0000\r\n"
      "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nsee below\r\n"
      "--b\r\nContent-Type: message/rfc822\r\n\r\nSubject: inner\r\nDate: the day after tomorrow\r\n"
      "\r\ninner body\r\n--b--\r\n",
      // A chain of nested messages with only HTML at its end: converted once, read alike.
      "Subject: a\r\nContent-Type: message/rfc822\r\n\r\nSubject: b\r\nDate: someday\r\n"
      "Content-Type: message/rfc822\r\n\r\nSubject: c\r\nContent-Type: text/html\r\n\r\n<p>deep</p>\r\n",
  };
  for (const auto& message : messages)
    EXPECT_THAT(differences(bytesOf(message), "m.eml", MailFormat::eml), ::testing::IsEmpty()) << message;

  // Quoted-printable with escapes close together and far apart, across soft breaks, with
  // signs that start no escape and one at the end; each sign after runs of every length
  // around an eight-byte step.
  for (std::size_t gap = 0; gap <= 17; ++gap) {
    const std::string run(gap, 'y');
    const std::string message =
        "Subject: qp\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
        "r=C3=A9union na=C3=AFve =E2=82=AC=E2=80=9Cquoted=E2=80=9D =4=\r\n1 ==41 =G1 a=\nb x=3 =3D=3D=\r\n" +
        run + "=41" + run + "=\r\n" + run + "=42" + run + "=G" + run + "=\n" + run + "=\r\n" + run + "=";
    EXPECT_THAT(differences(bytesOf(message), "m.eml", MailFormat::eml), ::testing::IsEmpty()) << gap;
  }

  ParsedMessage script = scriptEngine().parse(bytesOf(messages[2]), "m.eml", MailFormat::eml);
  ParsedMessage native = NativeMessageParser().parse(bytesOf(messages[2]), "m.eml", MailFormat::eml);
  EXPECT_EQ(script.warnings, native.warnings);
  EXPECT_THAT(script.text.value_or(""), ::testing::HasSubstr("the day after tomorrow"));
}

// Nested messages whose parts keep their bytes as given: bare line feeds,
// carriage returns, a last line without its line feed, lines that only look like boundaries.
// Both engines read them alike, and each attachment holds what it held.
TEST(EngineAgreementTests, NestedMessagesReadAlikeWhateverTheirLineEnds) {
  struct Case {
    std::string message;
    std::string attachment;  // the content of the one attachment
  };
  const std::string multipart =
      "Subject: b\nContent-Type: multipart/mixed; boundary=z\n\n--z\nContent-Type: text/plain\n\nbody b\n"
      "--not a boundary\n--z\nContent-Type: application/octet-stream; name=\"x.bin\"\n\n";
  const std::vector<Case> cases{
      {"Subject: a\nContent-Type: message/rfc822\n\n" + multipart + "line one\nline two\n--z--\n",
       "line one\nline two"},
      {"Subject: a\nContent-Type: message/rfc822\n\n" + multipart + "line one\r\nline two\n--z--\n",
       "line one\r\nline two"},
      {"Subject: a\nContent-Type: message/rfc822\n\n" + multipart + "--x\nline two\n--z--\n", "--x\nline two"},
      {"Subject: a\r\nContent-Type: message/rfc822\r\n\r\nSubject: b\r\nContent-Type: message/rfc822\r\n\r\n"
       "Subject: c\r\nContent-Type: application/octet-stream; name=\"x.bin\"\r\n\r\none\r\ntwo\r\n",
       "one\r\ntwo\r\n"},
      {"Subject: a\nContent-Type: message/rfc822\n\nSubject: b\nContent-Type: message/rfc822\n\n"
       "Subject: c\nContent-Type: application/octet-stream; name=\"x.bin\"\n\none\ntwo",
       "one\ntwo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_THAT(differences(bytesOf(c.message), "m.eml", MailFormat::eml), ::testing::IsEmpty());
    const ParsedMessage script = scriptEngine().parse(bytesOf(c.message), "m.eml", MailFormat::eml);
    ASSERT_TRUE(script.evidence);
    ASSERT_EQ(script.evidence->attachments.size(), 1u);
    EXPECT_EQ(script.evidence->attachments[0].content, bytesOf(c.attachment));
    EXPECT_THAT(script.text.value_or(""), ::testing::HasSubstr("Subject: b"));
  }
}

// A part's bytes are the bytes the file holds between its header and the line end that
// starts the next boundary line, decoded, line ends as the file has them: what every other
// mail program saves, and so the digest it gives. Each part carries a Content-ID so that the
// native engine keeps its bytes too.
TEST(EngineAgreementTests, AnAttachmentHoldsTheBytesTheFileHoldsForIt) {
  struct Case {
    std::string name;
    std::string headers;  // the part's, CR LF between them
    std::string body;     // as written, before the boundary's line end
    std::string expected;
    std::string lineEnd = "\r\n";
    std::string end = "--b--\r\n";  // what follows the part
  };
  const std::vector<Case> cases{
      {"7bit", "Content-Type: application/pgp-signature; name=s.asc", "line one\r\nline two", "line one\r\nline two"},
      {"line feeds", "Content-Type: application/pgp-signature; name=s.asc", "line one\nline two", "line one\nline two",
       "\n", "--b--\n"},
      {"8bit, last line empty", "Content-Type: text/x-a; name=a.txt\r\nContent-Transfer-Encoding: 8bit", "caf\xe9\r\n",
       "caf\xe9\r\n"},
      {"binary, lone CRs", "Content-Type: application/octet-stream; name=a.bin\r\nContent-Transfer-Encoding: binary",
       "a\rb\r\r", "a\rb\r\r"},
      {"quoted-printable", "Content-Type: text/x-diff; name=f.patch\r\nContent-Transfer-Encoding: quoted-printable",
       "-a=3D1\r\n+a=3D2 soft=\r\nbreak", "-a=1\r\n+a=2 softbreak"},
      {"quoted-printable, 8-bit text",
       "Content-Type: text/x-a; charset=iso-8859-1; name=l.txt\r\nContent-Transfer-Encoding: quoted-printable",
       "caf\xe9=20x\r\n=E9t=E9", "caf\xe9 x\r\n\xe9t\xe9"},
      {"quoted-printable, last soft break",
       "Content-Type: text/x-a; name=e.txt\r\nContent-Transfer-Encoding: quoted-printable", "abc=", "abc"},
      {"base64 calendar",
       "Content-Type: text/calendar; method=REQUEST; name=i.ics\r\nContent-Transfer-Encoding: base64",
       "QkVHSU46VkNBTEVOREFSDQpFTkQ6VkNBTEVOREFSDQo=", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"},
      {"no closing boundary", "Content-Type: application/octet-stream; name=t.bin", "tail", "tail", "\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto lines = [&](std::string text) {
      for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
        text.replace(at, 2, c.lineEnd), at += c.lineEnd.size();
      return text;
    };
    const std::string message =
        lines(
            "From: a@example.com\r\nSubject: s\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
            "--b\r\nContent-Type: text/plain\r\n\r\nhello\r\n--b\r\n" +
            c.headers + "\r\nContent-ID: <p@x>\r\n\r\n") +
        c.body + c.lineEnd + c.end;
    EXPECT_THAT(differences(bytesOf(message), "m.eml", MailFormat::eml), ::testing::IsEmpty());
    const ParsedMessage script = scriptEngine().parse(bytesOf(message), "m.eml", MailFormat::eml);
    ASSERT_TRUE(script.evidence);
    ASSERT_EQ(script.evidence->attachments.size(), 1u);
    EXPECT_EQ(script.evidence->attachments[0].content, bytesOf(c.expected));
    EXPECT_EQ(script.evidence->attachments[0].size, static_cast<std::int64_t>(c.expected.size()));
    const ParsedMessage native = NativeMessageParser().parse(bytesOf(message), "m.eml", MailFormat::eml);
    ASSERT_EQ(native.inlineParts.size(), 1u);
    EXPECT_EQ(native.inlineParts[0].content, bytesOf(c.expected));
    // The body shown keeps its reading for display.
    EXPECT_EQ(script.text, std::optional<std::string>("hello\n"));
    EXPECT_EQ(native.text, script.text);
  }
}

// Uuencoded parts are read between their begin and end lines, under each name the encoding
// goes by; damage is said, and what could be read kept.
TEST(EngineAgreementTests, UuencodedPartsAreDecoded) {
  struct Case {
    std::string encoding;
    std::string body;
    std::string expected;
    std::string warning;  // empty: none
  };
  const std::vector<Case> cases{
      {"x-uuencode", "begin 755 prog.exe\r\n#0V%T\r\n`\r\nend", "Cat", ""},
      {"uuencode", "begin 644 prog.exe\r\n#0V%T\r\n`\r\nend", "Cat", ""},
      {"X-UUE", "begin 644 prog.exe\r\n#0V%T\r\n`\r\nend", "Cat", ""},
      {"x-uuencode", "begin 644 prog.exe\r\n#0V%T", "Cat",
       "prog.exe: the uuencoded content is damaged (it has no end line); what could be read is kept."},
      {"x-uuencode", "begin 644 prog.exe\r\n#0V%T\r\n\r\n#0V%T\r\nend", "Cat",
       "prog.exe: the uuencoded content is damaged (a line is missing before its end line); what could be read is "
       "kept."},
      {"x-uuencode", "#0V%T", "#0V%T",
       "prog.exe: the uuencoded content has no begin line; it is kept as the file holds it."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding + " " + c.body);
    const std::string message =
        "From: a@example.com\r\nSubject: s\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
        "Content-Type: text/plain\r\n\r\nhello\r\n--b\r\nContent-Type: application/octet-stream; name=prog.exe\r\n"
        "Content-Transfer-Encoding: " +
        c.encoding + "\r\nContent-ID: <p@x>\r\n\r\n" + c.body + "\r\n--b--\r\n";
    const ParsedMessage script = scriptEngine().parse(bytesOf(message), "m.eml", MailFormat::eml);
    const ParsedMessage native = NativeMessageParser().parse(bytesOf(message), "m.eml", MailFormat::eml);
    ASSERT_TRUE(script.evidence);
    ASSERT_EQ(script.evidence->attachments.size(), 1u);
    EXPECT_EQ(script.evidence->attachments[0].content, bytesOf(c.expected));
    ASSERT_EQ(native.inlineParts.size(), 1u);
    EXPECT_EQ(native.inlineParts[0].content, bytesOf(c.expected));
    const auto expectedWarnings = c.warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.warning};
    EXPECT_EQ(script.warnings, expectedWarnings);
    EXPECT_EQ(native.warnings, expectedWarnings);
  }
}

// A field that a message may give once, given more than once, is said by both engines with
// the values not shown; the one shown stays the last.
TEST(EngineAgreementTests, RepeatedSingleFieldsAreSaid) {
  const std::string message =
      "From: <any@attack.example>\r\nFrom: Admin <admin@legitimate.example>\r\nTo: a@example.com\r\n"
      "To: b@example.com\r\nSubject: one\r\nSubject: two\r\nDate: Tue, 03 Mar 2026 10:00:00 +0100\r\n\r\nbody\r\n";
  const ParsedMessage script = scriptEngine().parse(bytesOf(message), "m.eml", MailFormat::eml);
  const ParsedMessage native = NativeMessageParser().parse(bytesOf(message), "m.eml", MailFormat::eml);
  EXPECT_THAT(
      script.warnings,
      ::testing::ElementsAre(
          "The message has 2 From fields, where one is allowed; the last is shown. The others: <any@attack.example>.",
          "The message has 2 To fields, where one is allowed; their addresses are shown together. They are: "
          "a@example.com | b@example.com.",
          "The message has 2 Subject fields, where one is allowed; the last is shown. The others: one."));
  EXPECT_EQ(native.warnings, script.warnings);
  ASSERT_TRUE(script.from);
  EXPECT_EQ(script.from->email, "admin@legitimate.example");
  EXPECT_EQ(script.subject, "two");
  EXPECT_THAT(differences(bytesOf(message), "m.eml", MailFormat::eml), ::testing::IsEmpty());
}

// Header lines and small parts are read where they lie when they can be, and by the decoder
// otherwise: both ways read alike, in both engines. White space to fold or not, bytes past
// ASCII, lines past a kilobyte, lines that start like a boundary, a last line without its line
// feed, parts in UTF-8 and in a code page, a report that keeps its messages as attachments,
// lines that repeat or only hash alike.
TEST(EngineAgreementTests, HeaderLinesAndSmallPartsReadAlikeHoweverTheyAreRead) {
  const std::string longLine(1100, 's');
  const std::string longText(1100, 't');
  const std::vector<std::string> messages{
      "Subject:  two  spaces\t and a tab \r\nX-Folded: a\r\n\tb\r\nFrom: Ann <a@example.com>\r\n\r\nbody\r\n",
      "Subject: caf\xc3\xa9 ol\xc3\xa9 \xff\r\nFrom: Z\xc3\xbc <z@example.com>\r\n\r\nbody\r\n",
      "Subject: " + longLine + "\r\n\r\nbody\r\n",
      "Subject: parts\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n--not-a-boundary: x\r\n"
      "Content-Type: text/plain; charset=UTF-8\r\n\r\nna\xc3\xafve\r\n--b\r\n"
      "Content-Type: text/plain; charset=utf-8\r\n\r\n" +
          longText +
          "\r\n--b\r\n"
          "Content-Type: text/plain; charset=windows-1252\r\nContent-Transfer-Encoding: Quoted-Printable ; x\r\n\r\n"
          "caf=E9 x\r\r\n--b\r\nContent-Type: text/plain\r\n\r\nplain\r\n--b--\r\n",
      "Subject: cut short\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain",
      "Subject: only a header",
      "Subject: report\r\nContent-Type: multipart/report; report-type=delivery-status; boundary=r\r\n\r\n"
      "--r\r\nContent-Type: text/plain\r\n\r\nnot delivered\r\n--r\r\nContent-Type: message/delivery-status\r\n\r\n"
      "Status: 5.0.0\r\n--r\r\nContent-Type: message/rfc822\r\n\r\nSubject: returned\r\n\r\nreturned body\r\n--r--\r\n",
      // Lines repeated from part to part, and two of one length whose bytes hash alike.
      "Subject: names\r\nContent-Type: multipart/mixed; boundary=n\r\n\r\n"
      "--n\r\nContent-Disposition: attachment; filename=Aa.txt\r\n\r\none\r\n"
      "--n\r\nContent-Disposition: attachment; filename=BB.txt\r\n\r\ntwo\r\n"
      "--n\r\nContent-Disposition: attachment; filename=Aa.txt\r\n\r\nthree\r\n--n--\r\n",
  };
  for (const auto& message : messages)
    EXPECT_THAT(differences(bytesOf(message), "m.eml", MailFormat::eml), ::testing::IsEmpty()) << message;

  EXPECT_EQ(scriptEngine().parse(bytesOf(messages[0]), "m.eml", MailFormat::eml).subject, "two spaces and a tab");
  EXPECT_EQ(scriptEngine().parse(bytesOf(messages[2]), "m.eml", MailFormat::eml).subject, longLine);
  const ParsedMessage parts = scriptEngine().parse(bytesOf(messages[3]), "m.eml", MailFormat::eml);
  EXPECT_EQ(parts.text.value_or(""), "na\u00efve\n\n" + longText + "\n\ncaf\u00e9 x\n\nplain\n");
  const ParsedMessage report = scriptEngine().parse(bytesOf(messages[6]), "m.eml", MailFormat::eml);
  EXPECT_THAT(report.text.value_or(""), ::testing::Not(::testing::HasSubstr("returned body")));
  EXPECT_THAT(scriptEngine().parse(bytesOf(messages[7]), "m.eml", MailFormat::eml).attachmentNames,
              ::testing::ElementsAre("Aa.txt", "BB.txt", "Aa.txt"));
}

// Every Date header reads as one instant in both engines, in any zone, and a year outside 1 to
// 9999 is no date: the forms of the date fuzz seeds, and texts that once read apart.
TEST(EngineAgreementTests, BothEnginesGiveOneDatePerDateHeader) {
  struct Case {
    std::string header;
    std::optional<double> milliseconds;  // none: no date
  };
  const std::vector<Case> cases{
      {"Tue, 03 Mar 2026 10:00:00 +0100", 1772528400000},
      {"2026-03-03T10:00:00.123Z", 1772532000123},
      {"March 3, 2026 10:00 PM EST", 1772593200000},
      {"3/4/26 0:00 (comment) GMT+0530", 1772562600000},
      {"Thu, 31 Feb 99 24:00:61 -9999", 920867940000},
      {"Tue, 3 Mar 2026 10:00:00 GMT", 1772532000000},
      {"31 Dec 1999 23:59:60 -0000", 946684740000},
      {"Mon, 29 Feb 2100 00:00 +0000", 4107542400000},
      // A zone glued to the minutes; fractional seconds before four digits that are no zone.
      {"Mon, 1 Jan 2001 00:01+0000", 978307260000},
      {"Tue, 17 Jul 2012 22:23:35.882 0000", NativeJSDate::localToUTC(1342563815882, TimeZone::current())},
      // A bare number reads as a year of the legacy forms, at midnight where the reader is;
      // so do years of fewer than three digits, 0 and 1 among them.
      {"0", NativeJSDate::localToUTC(946684800000, TimeZone::current())},
      {"Sat, 1 Jan 0000 00:00:00 +0000", 946684800000},
      {"Mon, 1 Jan 0001 00:00:00 +0000", 978307200000},
      {"Fri, 31 Dec 9999 23:59:59 +0000", 253402300799000},
      // Years no calendar shows.
      {"Fri, 31 Dec -271821 23:59:59 -2359", std::nullopt},
      {"+010000-01-01T00:00:00Z", std::nullopt},
      {"+275760-09-13T00:00:00Z", std::nullopt},
      {"-000001-01-01T00:00:00Z", std::nullopt},
  };
  for (const Case& c : cases) {
    const std::string message = "From: a@example.com\r\nDate: " + c.header + "\r\n\r\nbody\r\n";
    for (MessageParsing* engine : std::initializer_list<MessageParsing*>{&scriptEngine(), nullptr}) {
      NativeMessageParser native;
      MessageParsing& reader = engine ? *engine : native;
      SCOPED_TRACE(c.header + " / " + reader.engineName());
      ParsedMessage parsed = reader.parse(bytesOf(message), "d.eml", MailFormat::eml);
      ASSERT_EQ(parsed.date.has_value(), c.milliseconds.has_value());
      if (c.milliseconds) {
        EXPECT_EQ(parsed.date->milliseconds(), *c.milliseconds);
      }
    }
  }
}

// An Outlook time past the year 9999 is no date either.
TEST(EngineAgreementTests, AnOutlookTimePastTheCalendarIsNoDate) {
  constexpr std::uint64_t filetimeOfYear20000 = 5995000000000000000ULL;
  test::MsgPart message;
  message.unicode(0x0037, "far").time(0x0039, filetimeOfYear20000);
  const Bytes file = test::buildMsg(message);
  EXPECT_FALSE(scriptEngine().parse(file, "far.msg", MailFormat::msg).date);
  EXPECT_FALSE(NativeMessageParser().parse(file, "far.msg", MailFormat::msg).date);
  test::MsgPart near;
  near.unicode(0x0037, "near").time(0x0039, test::filetimeOf(1705312800000));
  EXPECT_EQ(NativeMessageParser().parse(test::buildMsg(near), "near.msg", MailFormat::msg).date,
            Date::fromMilliseconds(1705312800000));
}

// An Outlook file whose subject is 8-bit text in the given code page.
Bytes outlookInCodePage(std::int32_t codePage, ByteView subject) {
  test::MsgPart message;
  message.string8(0x0037, subject).int32(0x3FFD, codePage);
  return test::buildMsg(message);
}

TEST(EngineAgreementTests, BothEnginesReadEveryCodePageOfAnOutlookFileAlike) {
  // Every upper-half byte, so two encodings that differ anywhere give different subjects.
  Bytes upperHalf;
  for (int byte = 0x80; byte <= 0xFF; ++byte) upperHalf.push_back(static_cast<std::uint8_t>(byte));
  std::vector<std::int32_t> codePages;
  for (const auto& entry : NativeCodepage::labels()) codePages.push_back(entry.first);
  // Not in the table: both fall back to windows-1252.
  codePages.insert(codePages.end(), {38598, 99999, -1252});
  for (std::int32_t codePage : codePages) {
    Bytes file = outlookInCodePage(codePage, upperHalf);
    std::string expected =
        utf16ToUtf8(NativeTextDecoder::decode(upperHalf, NativeCodepage::encoding(static_cast<double>(codePage))));
    EXPECT_EQ(scriptEngine().parse(file, "cp.msg", MailFormat::msg).subject, expected) << "code page " << codePage;
    EXPECT_EQ(NativeMessageParser().parse(file, "cp.msg", MailFormat::msg).subject, expected)
        << "code page " << codePage;
  }
}

TEST(EngineAgreementTests, CodePagesTheEnginesOnceReadApartGiveOneSubject) {
  struct Case {
    std::int32_t codePage;
    Bytes subject;
    std::string expected;
  };
  // The DOS code pages read in the ISO encoding of their script; 52936 as GBK, 65000 as UTF-8.
  const std::vector<Case> cases{
      {852, Bytes{'Z', 'a', 0xBF, 0xF3, 0xB3, 0xE6}, "Zażółć"},
      {775, Bytes{0xB6, 0xF3}, "ļķ"},
      {855, Bytes{0xD0, 0xE0}, "ар"},
      {708, Bytes{0xC7, 0xE4}, "ال"},
      {720, Bytes{0xC7, 0xE4}, "ال"},
      {737, Bytes{0xE1, 0xF9}, "αω"},
      {869, Bytes{0xE1, 0xF9}, "αω"},
      {862, Bytes{0xE0, 0xFA}, "את"},
      {857, Bytes{0xFD, 0xF0}, "ığ"},
      {52936, Bytes{0xC4, 0xE3, 0xBA, 0xC3}, "你好"},
      {65000, Bytes{0xC3, 0xA9, 0xE2, 0x82, 0xAC}, "é€"},
      // Hebrew in logical order reads as windows-1252, the fallback for code pages not listed.
      {38598, Bytes{0xE0, 0xFA}, "àú"},
  };
  for (const Case& c : cases) {
    Bytes file = outlookInCodePage(c.codePage, c.subject);
    EXPECT_EQ(scriptEngine().parse(file, "cp.msg", MailFormat::msg).subject, c.expected) << "code page " << c.codePage;
    EXPECT_EQ(NativeMessageParser().parse(file, "cp.msg", MailFormat::msg).subject, c.expected)
        << "code page " << c.codePage;
  }
}

// Differences that come from the script engine's MIME library, not from our code, by field
// and file (relative to the corpus). Each has its reason.
const std::map<std::string, std::set<std::string>>& knownDifferences() {
  static const std::map<std::string, std::set<std::string>> known{
      // The script engine reads the winmail.dat part and lists the files it holds after it;
      // the native engine has no TNEF reader and lists the part alone, with its warning.
      {"attachmentNames", {"mimekit/tnef/rich-text.eml"}},
  };
  return known;
}

TEST(EngineAgreementTests, BothEnginesReadTheCorpusAlike) {
  auto files = test::corpusFiles({".eml"});
  if (files.empty()) GTEST_SKIP() << "no shared corpus";
  std::map<std::string, std::vector<std::string>> unexplained;
  for (const auto& path : files) {
    Bytes data = readWholeFile(path);
    MailFormat format = detectMailFormat(data, path.filename().string());
    if (isCompoundFile(format) || format == MailFormat::tnef) continue;
    std::string relative = path.lexically_relative(*test::corpusDir()).string();
    for (const auto& field : differences(data, path.filename().string(), format)) {
      auto known = knownDifferences().find(field);
      if (known == knownDifferences().end() || !known->second.contains(relative)) unexplained[field].push_back(relative);
    }
  }
  for (const auto& [field, paths] : unexplained) {
    std::string list;
    for (const auto& path : paths) list += "\n  " + path;
    ADD_FAILURE() << field << " differs in " << paths.size() << " files:" << list;
  }
}

// Outlook strings end in zeros that are no part of them, and 8-bit ones are written in the
// message code page or, without one, in the ANSI code page of the message's locale; the
// internet code page is the one of an HTML body kept as bytes.
TEST(EngineAgreementTests, BothEnginesReadOutlookStringsAlike) {
  const Bytes umlauts1252{0xF6, 0xE4, 0xFC};
  const std::string umlauts = "\u00F6\u00E4\u00FC";
  test::MsgPart message;
  message.int32(0x3FDE, 65001).int32(0x3FF1, 1031);
  Bytes subject{'S', ' '};
  subject.insert(subject.end(), umlauts1252.begin(), umlauts1252.end());
  subject.push_back(0);
  message.string8(0x0037, subject);
  message.unicode(0x0C1A, std::string("Ann\0\0", 5)).string8(0x0C1F, test::bytesOf(std::string("ann@example.com\0", 16)));
  message.binary(0x1013, test::bytesOf("<p>" + umlauts + "</p>"));
  const Bytes file = test::buildMsg(message);
  NativeMessageParser native;
  for (MessageParsing* engine : std::initializer_list<MessageParsing*>{&scriptEngine(), &native}) {
    SCOPED_TRACE(engine->engineName());
    ParsedMessage parsed = engine->parse(file, "m.msg", MailFormat::msg);
    EXPECT_EQ(parsed.subject, "S " + umlauts);
    ASSERT_TRUE(parsed.from);
    EXPECT_EQ(parsed.from->name, "Ann");
    EXPECT_EQ(parsed.from->email, "ann@example.com");
    EXPECT_EQ(parsed.html, "<p>" + umlauts + "</p>");
  }
}

// A message of thousands of attachments repeats the same stream names in each, which the
// script engine's reader makes once; a stream beside them whose name differs from one of them
// in a way a cheap hash of the name would not tell apart keeps its own name. The attachments
// outnumber the names the reader keeps, so that names past that bound are read too.
TEST(EngineAgreementTests, StreamNamesAlikeButForTwoLettersAreReadApart) {
  // "1F" and "2'" weigh the same in a hash that multiplies by 31 letter by letter.
  const std::u16string subjectLookalike = u"__substg1.0_0037002'";
  const std::u16string filenameLookalike = u"__substg1.0_3707002'";
  test::MsgPart message;
  message.unicode(0x0037, "Quarterly").stream(subjectLookalike, bytesOf("not the subject"));
  constexpr int attachments = 4200;
  std::vector<std::string> names;
  for (int i = 0; i < attachments; ++i) {
    test::MsgPart attachment;
    const std::string name = "file" + std::to_string(i) + ".txt";
    attachment.unicode(0x3707, name).binary(0x3701, bytesOf("attachment " + std::to_string(i)));
    if (i % 1000 == 999) attachment.stream(filenameLookalike, bytesOf("not a name"));
    message.attachments.push_back(std::move(attachment));
    names.push_back(name);
  }
  const Bytes file = test::buildMsg(message);
  NativeMessageParser native;
  for (MessageParsing* engine : std::initializer_list<MessageParsing*>{&scriptEngine(), &native}) {
    SCOPED_TRACE(engine->engineName());
    ParsedMessage parsed = engine->parse(file, "m.msg", MailFormat::msg);
    EXPECT_EQ(parsed.subject, "Quarterly");
    EXPECT_EQ(parsed.attachmentNames, names);
    EXPECT_THAT(parsed.warnings, ::testing::IsEmpty());
  }
}

// Small attachments travel from the script engine in shared buffers and large ones alone:
// every attachment keeps its own bytes whatever its size and wherever a buffer fills.
TEST(EngineAgreementTests, ScriptOutlookAttachmentsOfEverySizeKeepTheirBytes) {
  const std::vector<std::size_t> sizes{1, 64, 65, 4095, 4096, 65535, 65536, 65537, 300000};
  test::MsgPart message;
  message.unicode(0x0037, "sizes");
  std::vector<Bytes> contents;
  // Forty of almost 64 KB fill more than two shared buffers.
  for (int round = 0; round < 40; ++round) {
    for (std::size_t size : round == 0 ? sizes : std::vector<std::size_t>{65000}) {
      Bytes content(size);
      for (std::size_t i = 0; i < size; ++i) content[i] = static_cast<std::uint8_t>((i * 7 + contents.size() * 13) & 0xff);
      test::MsgPart attachment;
      attachment.unicode(0x3707, "part" + std::to_string(contents.size()) + ".bin").binary(0x3701, content);
      message.attachments.push_back(std::move(attachment));
      contents.push_back(std::move(content));
    }
  }
  // The script engine is the one that hands attachments over with their bytes.
  const ParsedMessage parsed = scriptEngine().parse(test::buildMsg(message), "m.msg", MailFormat::msg);
  ASSERT_TRUE(parsed.evidence);
  ASSERT_EQ(parsed.evidence->attachments.size(), contents.size());
  for (std::size_t i = 0; i < contents.size(); ++i) {
    const auto& content = parsed.evidence->attachments[i].content;
    EXPECT_EQ(Bytes(content.begin(), content.end()), contents[i]) << "attachment " << i;
  }
}

TEST(EngineAgreementTests, BothEnginesReadTheOutlookCorpusAlike) {
  auto files = test::corpusFiles({".msg"});
  if (files.empty()) GTEST_SKIP() << "no shared corpus";
  std::map<std::string, std::vector<std::string>> differing;
  for (const auto& path : files) {
    Bytes data = readWholeFile(path);
    MailFormat format = detectMailFormat(data, path.filename().string());
    if (!isCompoundFile(format)) continue;
    std::string relative = path.lexically_relative(*test::corpusDir()).string();
    for (const auto& field : differences(data, path.filename().string(), format)) differing[field].push_back(relative);
  }
  for (const auto& [field, paths] : differing) {
    std::string list;
    for (const auto& path : paths) list += "\n  " + path;
    ADD_FAILURE() << field << " differs in " << paths.size() << " files:" << list;
  }
}

// Whichever engine read it, the analysis takes an anchor's text from what the reduced body
// shows, and the text each engine makes from the HTML for the plain-text body (" (address)
// text", hidden spans and all) adds only bare addresses, never a link's text.
TEST(EngineAgreementTests, BothEnginesHandTheAnalysisTheAnchorTextsAReaderSees) {
  const std::string html =
      "<p><a href=\"https://evil1.example/\">https://bank.example.com\u200B/</a></p>\r\n"
      "<p><a href=\"https://evil2.example/\">https://bank\u2024example\u2024com/</a></p>\r\n"
      "<p><a href=\"https://evil3.example/\"><span style=\"display:none\">https://evilh.example/</span>"
      "https://bank.example.com/</a></p>\r\n"
      "<p><a href=\"https://evil4.example/\"><span hidden>x y z</span>https://bank.example.com/</a></p>\r\n";
  const std::string file =
      "From: Bank <info@bank.example.com>\r\nSubject: Four anchors\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nHello\r\n"
      "--b\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
      html + "--b--\r\n";
  const std::vector<std::string> shown{"https://bank.example.com\u200B/", "https://bank\u2024example\u2024com/",
                                       "https://bank.example.com/", "https://bank.example.com/"};
  NativeMessageParser native;
  for (MessageParsing* engine : std::initializer_list<MessageParsing*>{&scriptEngine(), &native}) {
    SCOPED_TRACE(engine->engineName());
    ParsedMessage message = engine->parse(bytesOf(file), "anchors.eml", MailFormat::eml);
    ASSERT_TRUE(message.text);
    EXPECT_NE(message.text->find("https://evilh.example/"), std::string::npos) << *message.text;
    if (!message.evidence) message.evidence = MessageEvidence{};
    const auto analysis = MessageAnalyzer::analyze(message, std::nullopt, MailFormat::eml, AnalysisLimits::full);
    ASSERT_TRUE(analysis);
    std::vector<std::string> texts;
    for (const auto& link : analysis->links) {
      if (link.source != LinkReport::Source::htmlLink) {
        EXPECT_EQ(link.text, std::nullopt) << link.url;
        continue;
      }
      texts.push_back(link.text.value_or(""));
      EXPECT_EQ(link.mismatchedTextHost, "bank.example.com") << link.url;
    }
    EXPECT_EQ(texts, shown);
    ASSERT_FALSE(analysis->flags.empty());
    EXPECT_EQ(analysis->flags.front().kind, Flag::Kind::linkTextMismatch);
    EXPECT_NE(analysis->flags.front().sentence.find("(and 3 more links like it)"), std::string::npos);
  }
}

// A saved web page's resources carry no file name, only the place they were loaded from: they
// are named by its last path segment, as the engines name other attachments from their headers.
TEST(EngineAgreementTests, WebArchiveResourcesAreNamedByTheirLocation) {
  const std::vector<std::pair<std::string, std::string>> resources{
      {"Content-Location: https://example.com/img/logo.png?v=2#top", "logo.png"},
      {"Content-Location: file:///C:\\site\\styles\\site.css", "site.css"},
      {"Content-Location: https://example.com/fonts/", "attachment-3"},
      {"Content-Location: https://example.com/a.js\r\nContent-Disposition: attachment; filename=\"kept.js\"",
       "kept.js"},
      {"Content-Location: pixel.gif", "pixel.gif"},
  };
  std::string archive =
      "From: a@example.com\r\nSubject: page\r\nMIME-Version: 1.0\r\n"
      "Content-Type: multipart/related; boundary=\"b\"; type=\"text/html\"\r\n\r\n"
      "--b\r\nContent-Type: text/html\r\nContent-Location: https://example.com/index.html\r\n\r\n<p>page</p>\r\n";
  std::vector<std::string> expected;
  for (const auto& [fields, name] : resources) {
    archive += "--b\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n" + fields +
               "\r\n\r\nAAEC\r\n";
    expected.push_back(name);
  }
  archive += "--b--\r\n";
  NativeMessageParser native;
  for (MailFormat format : {MailFormat::mht, MailFormat::eml}) {
    SCOPED_TRACE(std::string(toString(format)));
    EXPECT_EQ(native.parse(bytesOf(archive), "page.mht", format).attachmentNames, expected);
    const ParsedMessage script = scriptEngine().parse(bytesOf(archive), "page.mht", format);
    EXPECT_EQ(script.attachmentNames, expected);
    ASSERT_TRUE(script.evidence);
    ASSERT_EQ(script.evidence->attachments.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(script.evidence->attachments[i].filename, expected[i]);
  }
}

}  // namespace
}  // namespace letterwise

#endif
