// The parser script built by scripts/build-js, through the script engine, on messages of
// every format written here, and on the shared corpus when it is present.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "LetterwiseKit/Engines/Script/JSCMessageParser.hpp"
#include "LetterwiseKit/Json/Base64.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Platform/FileReader.hpp"
#include "Support/CompressedRtfWriter.hpp"
#include "Support/MsgBuilder.hpp"
#include "Support/TestPaths.hpp"
#include "Support/TnefWriter.hpp"

namespace letterwise {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using test::bytesOf;

// One parser serves nearly all the tests here: the function's static is built on the first call
// and lives until the process ends. A parse must therefore leave nothing behind that alters the
// next one, and a test that changes the script has to build its own parser, as the counting one
// below does.
JSCMessageParser& engine() {
  static JSCMessageParser parser;
  return parser;
}

// The defaults suit a plain Internet message. A test of another format passes the format and a
// file name that fits it, or calls the engine itself when its input is already bytes.
ParsedMessage parse(std::string_view text, MailFormat format = MailFormat::eml, const std::string& name = "m.eml") {
  return engine().parse(bytesOf(text), name, format);
}

// An outer mixed part holds a related part (HTML and its picture) and then a PDF. The picture has
// no file name, and its Content-ID has spaces inside the brackets. The base64 texts are short
// enough to check by hand: JVBERi0= is the five bytes "%PDF-", iVBORw0KGgo= the eight bytes that
// open a PNG file.
const std::string multipartMessage =
    "Subject: =?iso-8859-1?Q?Gr=FC=DFe?=\r\n"
    "From: \"Ann\" <ann@example.com>\r\n"
    "To: bob@example.com, Team: c@example.com, d@example.com;\r\n"
    "Cc: Cy <cy@example.com>\r\n"
    "Reply-To: replies@example.org\r\n"
    "Date: Mon, 15 Jan 2024 10:00:00 +0000\r\n"
    "Message-ID: <m1@example.com>\r\n"
    "X-Mixed-Case: kept\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=outer\r\n"
    "\r\n"
    "--outer\r\n"
    "Content-Type: multipart/related; boundary=inner\r\n"
    "\r\n"
    "--inner\r\n"
    "Content-Type: text/html; charset=iso-8859-1\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "<p>Gr=FC=DFe <img src=3D\"cid:pic1@x\"></p>\r\n"
    "--inner\r\n"
    "Content-Type: image/png\r\n"
    "Content-ID: < pic1@x >\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "iVBORw0KGgo=\r\n"
    "--inner--\r\n"
    "--outer\r\n"
    "Content-Type: application/pdf; name=\"report.pdf\"\r\n"
    "Content-Disposition: attachment; filename=\"report.pdf\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "JVBERi0=\r\n"
    "--outer--\r\n";

TEST(ParserScriptTests, ReadsAMultipartMessageWithEvidence) {
  ParsedMessage message = parse(multipartMessage);
  // The subject is decoded from its encoded word: in ISO-8859-1, =FC is ü and =DF is ß. The
  // evidence keeps the same header undecoded, which is checked further down.
  EXPECT_EQ(message.subject, "Grüße");
  EXPECT_EQ(message.from, (MailAddress{"Ann", "ann@example.com"}));
  EXPECT_EQ(message.to, (std::vector<MailAddress>{{std::nullopt, "bob@example.com"}})) << "groups are left out";
  EXPECT_EQ(message.cc, (std::vector<MailAddress>{{"Cy", "cy@example.com"}}));
  ASSERT_TRUE(message.date);
  EXPECT_EQ(message.date->secondsSince1970, 1705312800);
  // Quoted-printable and charset are both undone: =3D becomes the equals sign and =FC the letter
  // ü. The cid: address stays as it was, so that it can still be matched to the inline part's
  // content id.
  EXPECT_THAT(message.html.value_or(""), HasSubstr("<p>Grüße <img src=\"cid:pic1@x\"></p>"));
  EXPECT_THAT(message.attachmentNames, ElementsAre("report.pdf"));
  ASSERT_TRUE(message.evidence);
  std::vector<std::string> keys;
  for (const auto& header : message.evidence->headers) keys.push_back(header.key);
  // The header list keeps the order and the spelling of the message: X-Mixed-Case would fail here
  // if names were lowercased on the way. Only the outer message's headers belong in it, not those
  // of its parts.
  EXPECT_THAT(keys, ElementsAre("Subject", "From", "To", "Cc", "Reply-To", "Date", "Message-ID", "X-Mixed-Case",
                                "MIME-Version", "Content-Type"));
  EXPECT_EQ(message.evidence->headers[0].value, "=?iso-8859-1?Q?Gr=FC=DFe?=");
  EXPECT_EQ(message.evidence->replyTo, (std::vector<MailAddress>{{std::nullopt, "replies@example.org"}}));
  EXPECT_EQ(message.evidence->messageId, "<m1@example.com>");
  // The evidence counts both files, the picture first and the PDF second, while attachmentNames
  // above leaves out the picture because the body shows it.
  ASSERT_EQ(message.evidence->attachments.size(), 2u);
  EXPECT_EQ(message.evidence->attachments[1],
            (MessageEvidence::Attachment{"report.pdf", "application/pdf", 5, false, std::nullopt, bytesOf("%PDF-")}));
  ASSERT_EQ(message.inlineParts.size(), 1u);
  const auto& picture = message.inlineParts[0];
  // A part without a name is called after its place among the attachments, here the first. Its
  // content id loses both the angle brackets and the spaces within them, so "< pic1@x >" is
  // compared as "pic1@x".
  EXPECT_EQ(picture.filename, "attachment-1");
  EXPECT_EQ(picture.declaredType, "image/png");
  EXPECT_TRUE(picture.inline_);
  EXPECT_EQ(picture.contentId, "pic1@x");
  EXPECT_EQ(picture.content, (Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
}

// Base64 bodies as senders really write them: one unbroken line of 4 MB (longer than a
// script call takes arguments), and a part with a dash line and stray bytes between its lines;
// the last line of the file has no line break.
TEST(ParserScriptTests, ReadsBase64OnOneLongLineAndAroundStrayBytes) {
  // Three million bytes become exactly four million base64 characters, with no padding, since the
  // length divides by three.
  Bytes payload(3000000);
  // The i / 256 term makes each block of 256 bytes differ from the one before: byte 0 is 0, byte
  // 256 is 1792 + 1, which is 1 in eight bits. With i * 7 alone all blocks would be alike, and a
  // decoder that dropped or swapped whole blocks of that size could go unnoticed.
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  std::string text =
      "Subject: parts\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
      "--b\r\nContent-Type: application/octet-stream; name=big.bin\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
      base64Encode(payload) +
      "\r\n--b\r\nContent-Type: application/octet-stream; name=small.bin\r\nContent-Transfer-Encoding: base64\r\n\r\n"
      "QUJD\r\n----\r\n\xc3\xa9 REVG\r\n--b--";
  ParsedMessage message = parse(text);
  ASSERT_TRUE(message.evidence);
  ASSERT_EQ(message.evidence->attachments.size(), 2u);
  EXPECT_EQ(message.evidence->attachments[0].content, payload);
  // QUJD is "ABC" and REVG is "DEF". The line "----" starts like a boundary but is not "--b", so
  // it must not end the part, and neither it nor the two bytes of é may add to the decoded data or
  // cut it short.
  EXPECT_EQ(message.evidence->attachments[1].content, bytesOf("ABCDEF"));
}

TEST(ParserScriptTests, AMessageWithoutSubjectOrDateHasTheDefaults) {
  ParsedMessage message = parse("From: a@example.com\r\n\r\nHello\r\n");
  // The missing subject is replaced by a fixed text, while the missing date stays empty rather
  // than becoming some default time. The line break of the body comes out as a bare "\n".
  EXPECT_EQ(message.subject, "(no subject)");
  EXPECT_FALSE(message.date);
  EXPECT_EQ(message.text, "Hello\n");
}

TEST(ParserScriptTests, ReadsOnlyTheMessageOfAnEmlxFile) {
  std::string inner = "Subject: inside\r\n\r\nbody\r\n";
  // An .emlx file starts with a line giving the length of the message in bytes, here 25, and has a
  // property list after the message. If the count were ignored, the XML would turn up at the end
  // of the text checked below.
  std::string file = std::to_string(inner.size()) + "\n" + inner + "<?xml version=\"1.0\"?><plist/>";
  ParsedMessage message = parse(file, MailFormat::emlx, "1.emlx");
  EXPECT_EQ(message.subject, "inside");
  EXPECT_EQ(message.text, "body\n");
}

TEST(ParserScriptTests, ANestedMessageWithAnUnreadableDateIsShownAsWritten) {
  std::string message =
      "Subject: outer\r\n"
      "Content-Type: multipart/mixed; boundary=b\r\n"
      "\r\n"
      "--b\r\n"
      "Content-Type: text/plain\r\n"
      "\r\n"
      "see below\r\n"
      "--b\r\n"
      "Content-Type: message/rfc822\r\n"
      "\r\n"
      "Subject: inner\r\n"
      "Date: the day after tomorrow\r\n"
      "\r\n"
      "inner body\r\n"
      "--b--\r\n";
  ParsedMessage parsed = parse(message);
  EXPECT_EQ(parsed.subject, "outer");
  // The bad date belongs to the inner message only, so it costs a warning and not the parse.
  // ElementsAre also rules out any second warning.
  EXPECT_THAT(parsed.warnings,
              ElementsAre("A forwarded or attached message has a date that could not be read; it is shown as written."));
  // The inner message is written into the outer one's text with its headers as labelled lines.
  // "Date:" is padded to nine characters, the width of "Subject: ", so the spaces in the expected
  // string matter.
  EXPECT_THAT(parsed.text.value_or(""), HasSubstr("Date:    the day after tomorrow"));
  EXPECT_THAT(parsed.text.value_or(""), HasSubstr("inner body"));
}

TEST(ParserScriptTests, ANestedMessageDateIsFormattedAlikeInEveryLocale) {
  std::string message =
      "Subject: outer\r\n"
      "Content-Type: message/rfc822\r\n"
      "\r\n"
      "Subject: inner\r\n"
      "Date: Thu, 07 Mar 2024 09:05:03 +0000\r\n"
      "\r\n"
      "inner body\r\n";
  ParsedMessage parsed = parse(message);
  EXPECT_TRUE(parsed.warnings.empty());
  // MatchesRegex has to match the whole text, not a piece of it, which is why both ends take any
  // characters, line breaks included. Month before day, no leading zeros in the date and two
  // digits in each part of the time are fixed; the hour itself is left open.
  EXPECT_THAT(parsed.text.value_or(""), ::testing::MatchesRegex("(.|\n)*Date: +3/7/2024, [0-9]{2}:05:03(.|\n)*"));
}

// Builds a winmail.dat with a sender, two recipients, a text file and a picture. The test of
// damaged files cuts this one from its end and counts on the picture's properties being the last
// attribute: a change to them, or anything added after them, means working out its cuts and
// warnings again.
Bytes tnefFixture() {
  test::TnefWriter tnef;
  test::MapiProperties message;
  message.unicode(0x0037, u"Quarterly figures");
  message.unicode(0x0C1A, u"Ann Example");
  message.unicode(0x0C1F, u"ann@example.com");
  message.unicode(0x0C1E, u"SMTP");
  message.unicode(0x1035, u"<tnef-1@example.com>");
  // The text body exists only in this compressed RTF, and it differs on purpose from the HTML
  // below: "Hello\nworldé" can come from here alone, as the HTML has no second line.
  message.binary(0x1009, test::compressRtfLiterally(bytesOf("{\\rtf1\\ansi\\ansicpg1252\\fromtext Hello\\par world\\'e9}")));
  message.time(0x0039, 1705312800000);
  // This reference to logo@x is what makes the second attachment an inline picture. Without it the
  // picture would be listed beside the text file.
  message.binary(0x1013, bytesOf("<p>Hello</p><img src=\"cid:logo@x\">"));
  tnef.attribute(1, 0x00069003, message.bytes());
  test::MapiProperties to;
  to.unicode(0x3001, u"Bob");
  to.unicode(0x3003, u"bob@example.com");
  to.unicode(0x3002, u"SMTP");
  to.integer(0x0C15, 1);
  // Cy has two addresses, a directory path of type EX and an SMTP one. The tests expect the SMTP
  // address, so a reader that took the first address property it knew would fail.
  test::MapiProperties cc;
  cc.unicode(0x3001, u"Cy");
  cc.unicode(0x39FE, u"cy@example.com");
  cc.unicode(0x3003, u"/o=Example/cn=Cy");
  cc.unicode(0x3002, u"EX");
  cc.integer(0x0C15, 2);
  // The value of 0x0C15 sorts the rows of this table: 1 puts Bob in the To list, 2 puts Cy in Cc.
  tnef.attribute(1, 0x00069004, test::MapiProperties::table({to, cc}));

  // This attribute opens an attachment, and those after it belong to that attachment until the
  // next one like it. The order of the calls is therefore part of the data.
  tnef.attribute(2, 0x00069002, Bytes(14, 0));
  // The short name is overruled by the long one in the property block that follows: the tests
  // expect "figures – final.csv" and never "FIGURE~1.TXT".
  tnef.attribute(2, 0x00018010, bytesOf("FIGURE~1.TXT"));
  tnef.attribute(2, 0x0006800F, bytesOf("one,two\n"));
  test::MapiProperties first;
  first.unicode(0x3707, u"figures – final.csv");
  first.unicode(0x370E, u"text/csv");
  tnef.attribute(2, 0x00069005, first.bytes());

  tnef.attribute(2, 0x00069002, Bytes(14, 0));
  // The picture gets no short name here, so its only name is in the property block. When that
  // block is lost, the parser has to number it instead, as "attachment-2".
  tnef.attribute(2, 0x0006800F, Bytes{0x89, 'P', 'N', 'G'});
  test::MapiProperties second;
  second.unicode(0x3707, u"logo.png");
  second.unicode(0x3712, u"<logo@x>");
  tnef.attribute(2, 0x00069005, second.bytes());
  return tnef.bytes();
}

TEST(ParserScriptTests, ReadsAWinmailDatFile) {
  Bytes file = tnefFixture();
  // The format is handed to the parser explicitly below, so a fault in detection would not show
  // there; it is checked on the same bytes first.
  ASSERT_EQ(detectMailFormat(file, "winmail.dat"), MailFormat::tnef);
  ParsedMessage message = engine().parse(file, "winmail.dat", MailFormat::tnef);
  EXPECT_EQ(message.subject, "Quarterly figures");
  EXPECT_EQ(message.from, (MailAddress{"Ann Example", "ann@example.com"}));
  EXPECT_EQ(message.to, (std::vector<MailAddress>{{"Bob", "bob@example.com"}}));
  EXPECT_EQ(message.cc, (std::vector<MailAddress>{{"Cy", "cy@example.com"}}));
  ASSERT_TRUE(message.date);
  EXPECT_EQ(message.date->secondsSince1970, 1705312800);
  EXPECT_EQ(message.text, "Hello\nworldé");
  EXPECT_THAT(message.attachmentNames, ElementsAre("figures – final.csv"));
  EXPECT_TRUE(message.warnings.empty());
  ASSERT_TRUE(message.evidence);
  EXPECT_EQ(message.evidence->messageId, "<tnef-1@example.com>");
  ASSERT_EQ(message.evidence->attachments.size(), 2u);
  EXPECT_EQ(message.evidence->attachments[0],
            (MessageEvidence::Attachment{"figures – final.csv", "text/csv", 8, false, std::nullopt, bytesOf("one,two\n")}));
  ASSERT_EQ(message.inlineParts.size(), 1u);
  EXPECT_EQ(message.inlineParts[0].filename, "logo.png");
  EXPECT_EQ(message.inlineParts[0].contentId, "logo@x");
  EXPECT_EQ(message.inlineParts[0].content, (Bytes{0x89, 'P', 'N', 'G'}));
}

TEST(ParserScriptTests, ExpandsAWinmailDatAttachedToAnInternetMessage) {
  std::string encoded = test::base64(tnefFixture());
  std::string message =
      "Subject: with winmail\r\n"
      "Content-Type: multipart/mixed; boundary=b\r\n"
      "\r\n"
      "--b\r\n"
      "Content-Type: text/plain\r\n"
      "\r\n"
      "body\r\n"
      "--b\r\n"
      "Content-Type: application/ms-tnef; name=winmail.dat\r\n"
      "Content-Transfer-Encoding: base64\r\n"
      "\r\n" +
      encoded + "\r\n--b--\r\n";
  ParsedMessage parsed = parse(message);
  // The container stays in the list, followed by what was found in it. The picture is missing from
  // the names because the HTML inside the winmail.dat shows it, even though the outer message has
  // only plain text.
  EXPECT_THAT(parsed.attachmentNames, ElementsAre("winmail.dat", "figures – final.csv"));
  ASSERT_TRUE(parsed.evidence);
  // Three entries: winmail.dat itself, the text file and the picture. The picture is also the one
  // inline part.
  EXPECT_EQ(parsed.evidence->attachments.size(), 3u);
  EXPECT_EQ(parsed.inlineParts.size(), 1u);
}

// Outlook gives ordinary attachments content ids too: in a winmail.dat, as in a .msg, one with
// an id is kept out of the list only when a body shows it, whether the file stands alone or
// is attached to an Internet message.
TEST(ParserScriptTests, AWinmailDatAttachmentWithAContentIdIsHiddenOnlyWhenABodyShowsIt) {
  struct Case {
    std::string what;
    std::optional<std::string> html;
    std::optional<std::string> rtf;
    std::optional<std::u16string> contentId;
    // The flag counts only when there is no content id: the fifth case has both and is listed, the
    // sixth has the flag alone and is hidden.
    bool flaggedInline;
    bool listed;
  };
  const std::vector<Case> cases{
      {"shown by the HTML", "<p><img src=\"CID:Logo@X\"></p>", std::nullopt, u"<logo@x>", false, false},
      {"shown by the HTML in the RTF", std::nullopt,
       "{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag64 <img src=\"cid:logo@x\">}}", u"<logo@x>", false, false},
      {"not shown", "<p>no picture</p>", std::nullopt, u"<logo@x>", false, true},
      {"an id another only starts with", "<img src=\"cid:logo@x.net\">", std::nullopt, u"<logo@x>", false, true},
      {"not shown, flagged as in the body", "<p>Hi</p>", std::nullopt, u"<logo@x>", true, true},
      {"no id, flagged as in the body", "<p>Hi</p>", std::nullopt, std::nullopt, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TnefWriter tnef;
    test::MapiProperties message;
    message.unicode(0x0037, u"Pictures");
    if (c.html) message.binary(0x1013, bytesOf(*c.html));
    if (c.rtf) message.binary(0x1009, test::compressRtfLiterally(bytesOf(*c.rtf)));
    tnef.attribute(1, 0x00069003, message.bytes());
    tnef.attribute(2, 0x00069002, Bytes(14, 0));
    tnef.attribute(2, 0x0006800F, Bytes{0x89, 'P', 'N', 'G'});
    test::MapiProperties logo;
    logo.unicode(0x3707, u"logo.png");
    if (c.contentId) logo.unicode(0x3712, *c.contentId);
    if (c.flaggedInline) logo.integer(0x3714, 4);
    tnef.attribute(2, 0x00069005, logo.bytes());
    const Bytes file = tnef.bytes();

    // One expectation serves both checks, so the two ways of reading the same bytes cannot drift
    // apart: alone, the list is "logo.png" or empty; attached, it is the same with "winmail.dat"
    // in front.
    const std::vector<std::string> alone = c.listed ? std::vector<std::string>{"logo.png"} : std::vector<std::string>{};
    EXPECT_EQ(engine().parse(file, "winmail.dat", MailFormat::tnef).attachmentNames, alone);

    const std::string mime =
        "Subject: with winmail\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n"
        "--b\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
        "--b\r\nContent-Type: application/ms-tnef; name=winmail.dat\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\n" +
        test::base64(file) + "\r\n--b--\r\n";
    std::vector<std::string> attached{"winmail.dat"};
    attached.insert(attached.end(), alone.begin(), alone.end());
    EXPECT_EQ(parse(mime).attachmentNames, attached);
  }
}

TEST(ParserScriptTests, DamagedWinmailDatFilesFailWithASentence) {
  // Turns the outcome into a string to compare. A parse that succeeds gives "(no failure)", which
  // matches no expected sentence, and an exception of another type is not caught, so it fails the
  // test.
  auto failure = [&](const Bytes& bytes) {
    try {
      engine().parse(bytes, "winmail.dat", MailFormat::tnef);
    } catch (const MailParseError& error) {
      return error.description;
    }
    return std::string("(no failure)");
  };
  Bytes file = tnefFixture();
  // Twelve bytes hold the signature, the key and the first six of the nine bytes that head an
  // attribute, so the file ends within its length field. Nothing has been read yet that could be
  // kept, which is why this fails, while a cut in the last attribute's header does not.
  EXPECT_EQ(failure(Bytes(file.begin(), file.begin() + 12)), "The winmail.dat file is damaged: the file ends inside a value.");
  EXPECT_EQ(failure(bytesOf("not tnef")), "This is not a winmail.dat file: its TNEF signature is missing.");
}

// A file that ends inside its last attribute keeps what it holds of it, and says what it lacks.
TEST(ParserScriptTests, KeepsWhatComesBeforeDamageInAWinmailDatFile) {
  struct Case {
    // Bytes taken off the end of the file, so each case is counted backwards from the checksum.
    std::size_t cut;
    std::vector<std::string> warnings;
    std::vector<std::string> attachmentNames;
  };
  const std::string csv = "figures – final.csv";
  // The last attribute has 68 bytes of data and a 2-byte checksum. Cutting 20 takes the checksum
  // and 18 bytes of data, leaving 50. Those 18 are 2 of padding and 16 of the content id, which
  // takes 18 in UTF-16 with its terminator, so 2 remain: the "<". Cutting 74 takes all the data,
  // the checksum and 4 bytes of the header, and the picture's name goes with them.
  const std::vector<Case> cases{
      // Only the last checksum is missing: nothing of the message is.
      {2, {}, {csv}},
      // The picture keeps its bytes and what is left of its content id, "<", which no body can
      // show: it is listed.
      {20,
       {"winmail.dat: an attribute claims 68 bytes but the file holds 50 of them; those were read.",
        "winmail.dat: a property claims 18 bytes but its block holds 2 of them; those were read."},
       {csv, "logo.png"}},
      // Less than the last attribute's header is left of it: the bytes before are the message.
      {68 + 2 + 4, {}, {csv, "attachment-2"}},
  };
  for (const Case& c : cases) {
    Bytes file = tnefFixture();
    file.resize(file.size() - c.cut);
    ParsedMessage message = engine().parse(file, "winmail.dat", MailFormat::tnef);
    SCOPED_TRACE(c.cut);
    EXPECT_EQ(message.subject, "Quarterly figures");
    EXPECT_EQ(message.warnings, c.warnings);
    EXPECT_EQ(message.attachmentNames, c.attachmentNames);
  }
}

// The .msg counterpart of the TNEF fixture. The stored header block has no Subject, From, To or
// Date line, so those values can only come from the properties, while Reply-To and the message id
// can only come from the headers.
Bytes outlookFixture() {
  test::MsgPart message;
  message.unicode(0x0037, "Budget review")
      .unicode(0x0C1A, "Ann Example")
      .unicode(0x0C1F, "ann@example.com")
      .unicode(0x0C1E, "SMTP")
      .unicode(0x1000, "Plain body")
      .binary(0x1013, bytesOf("<p>HTML body</p><img src=\"cid:logo@x\">"))
      .unicode(0x007D,
               "Received: from mx.example.com\r\nReply-To: r@example.org\r\n"
               "Message-ID: <msg-1@example.com>\r\nX-Mailer: Test\r\n\r\n")
      .time(0x0039, test::filetimeOf(1705312800000));
  test::MsgPart to;
  to.unicode(0x3001, "Bob").unicode(0x3003, "bob@example.com").unicode(0x3002, "SMTP").int32(0x0C15, 1);
  test::MsgPart cc;
  cc.unicode(0x3001, "Cy").unicode(0x3003, "/o=Example/cn=Cy").unicode(0x3002, "EX");
  cc.unicode(0x39FE, "cy@example.com").int32(0x0C15, 2);
  // A third kind of recipient, with 3 for its type. The test's exact To and Cc lists make sure it
  // ends up in neither.
  test::MsgPart bcc;
  bcc.unicode(0x3001, "Hidden").unicode(0x3003, "h@example.com").int32(0x0C15, 3);
  message.recipients = {to, cc, bcc};
  test::MsgPart report;
  report.unicode(0x3707, "report.pdf").unicode(0x370E, "application/pdf").binary(0x3701, bytesOf("%PDF-1.4"));
  report.int32(0x3705, 1);
  test::MsgPart logo;
  // The picture has a content id that the HTML body refers to, so it becomes an inline part; the
  // report has none and is listed.
  logo.unicode(0x3707, "logo.png").unicode(0x3712, "<logo@x>").binary(0x3701, Bytes{0x89, 'P', 'N', 'G'});
  logo.int32(0x3705, 1);
  message.attachments = {report, logo};
  return test::buildMsg(message);
}

TEST(ParserScriptTests, ReadsAnOutlookMessageWithEvidence) {
  Bytes file = outlookFixture();
  ASSERT_EQ(detectMailFormat(file, "budget.msg"), MailFormat::msg);
  ParsedMessage message = engine().parse(file, "budget.msg", MailFormat::msg);
  EXPECT_EQ(message.subject, "Budget review");
  EXPECT_EQ(message.from, (MailAddress{"Ann Example", "ann@example.com"}));
  EXPECT_EQ(message.to, (std::vector<MailAddress>{{"Bob", "bob@example.com"}}));
  EXPECT_EQ(message.cc, (std::vector<MailAddress>{{"Cy", "cy@example.com"}})) << "the SMTP address beats X.500";
  ASSERT_TRUE(message.date);
  EXPECT_EQ(message.date->secondsSince1970, 1705312800);
  EXPECT_EQ(message.text, "Plain body");
  EXPECT_EQ(message.html, "<p>HTML body</p><img src=\"cid:logo@x\">");
  EXPECT_THAT(message.attachmentNames, ElementsAre("report.pdf"));
  ASSERT_TRUE(message.evidence);
  std::vector<std::string> keys;
  for (const auto& header : message.evidence->headers) keys.push_back(header.key);
  EXPECT_THAT(keys, ElementsAre("Received", "Reply-To", "Message-ID", "X-Mailer"));
  EXPECT_EQ(message.evidence->replyTo, (std::vector<MailAddress>{{std::nullopt, "r@example.org"}}));
  EXPECT_EQ(message.evidence->messageId, "<msg-1@example.com>");
  ASSERT_EQ(message.evidence->attachments.size(), 2u);
  EXPECT_EQ(message.evidence->attachments[0],
            (MessageEvidence::Attachment{"report.pdf", "application/pdf", 8, false, std::nullopt, bytesOf("%PDF-1.4")}));
  ASSERT_EQ(message.inlineParts.size(), 1u);
  EXPECT_EQ(message.inlineParts[0].filename, "logo.png");
  EXPECT_EQ(message.inlineParts[0].contentId, "logo@x");
  EXPECT_EQ(message.inlineParts[0].content, (Bytes{0x89, 'P', 'N', 'G'}));
}

// A large stream of an Outlook message (an attachment's data, mostly) is read into an array the
// host keeps as it is once the parse is over, not into one of the script's own that the host
// would copy out. The shim counts the arrays asked of the host, by length, into the subject.
TEST(ParserScriptTests, AnOutlookAttachmentsDataIsReadIntoAnArrayTheHostKeeps) {
  // The shim must run before the script does. It wraps __lw_bytes while that is already there, and
  // it defines __letterwiseParse as an accessor so that the script's own assignment lands in the
  // setter and the host gets the wrapped function. The lengths are never reset, so this parser is
  // good for a single parse.
  JSCMessageParser counting(JSCMessageParser::bundledScript(), R"((() => {
      const made = globalThis.__lw_bytes;
      const lengths = [];
      globalThis.__lw_bytes = (length) => { lengths.push(length); return made(length); };
      let parse;
      Object.defineProperty(globalThis, '__letterwiseParse', {
        get: () => (...args) => parse(...args).then((result) => ({ ...result, subject: lengths.join(',') })),
        set: (value) => { parse = value; },
      });
    })();)");
  Bytes data(100000);
  // A pattern of period 249 does not line up with blocks of a power of two: 512 bytes on, the
  // value has moved by 14. Blocks of the file read in the wrong order would thus change the
  // content.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i % 249);
  test::MsgPart message;
  message.unicode(0x0037, "Large attachment");
  test::MsgPart attachment;
  attachment.unicode(0x3707, "data.bin").binary(0x3701, data).int32(0x3705, 1);
  message.attachments = {attachment};
  ParsedMessage parsed = counting.parse(test::buildMsg(message), "large.msg", MailFormat::msg);
  // Exactly one array was asked for, of the attachment's full length. A second request would add a
  // comma and another number, and none at all would leave the subject empty.
  EXPECT_EQ(parsed.subject, "100000");
  ASSERT_TRUE(parsed.evidence);
  ASSERT_EQ(parsed.evidence->attachments.size(), 1u);
  EXPECT_EQ(parsed.evidence->attachments[0].content, data);
}

TEST(ParserScriptTests, AnOutlookBodyKeptOnlyAsCompressedRtfIsTakenOut) {
  test::MsgPart message;
  message.unicode(0x0037, "RTF only");
  // In the HTML taken out, the htmltag groups supply the tags, and the x between \htmlrtf and
  // \htmlrtf0 is dropped as meant for RTF readers only. The byte e9 is read in code page 1251,
  // where it is the Cyrillic й; in 1252 it would be é.
  message.binary(0x1009, test::compressRtfLiterally(bytesOf(
                             "{\\rtf1\\ansi\\ansicpg1251\\fromhtml1 {\\*\\htmltag <p>}\\htmlrtf x\\htmlrtf0 "
                             "\\'e9{\\*\\htmltag </p>}}")));
  ParsedMessage parsed = engine().parse(test::buildMsg(message), "rtf.msg", MailFormat::msg);
  EXPECT_EQ(parsed.html, "<p>\u0439</p>");
  EXPECT_EQ(parsed.text, "\u0439");
}

// The corpus publishes the file names its TNEF files hold (bodies saved as files aside).
TEST(ParserScriptTests, ListsTheAttachmentsOfTheCorpusTnefFiles) {
  auto dir = test::corpusDir();
  if (!dir || !std::filesystem::is_directory(*dir / "_oracles" / "tnef")) GTEST_SKIP() << "no shared corpus";
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(*dir / "_oracles" / "tnef")) {
    auto tnef = *dir / "tnef" / (entry.path().stem().string() + ".tnef");
    // A list without its TNEF file is passed over, not failed; the count at the end keeps this
    // from emptying the test.
    if (!std::filesystem::exists(tnef)) continue;
    std::vector<std::string> expected;
    std::string listed(asChars(readWholeFile(entry.path())));
    std::istringstream lines(listed);
    for (std::string line; std::getline(lines, line);) {
      bool isBody = line.ends_with("-body.rtf") || line.ends_with("-body.html");
      if (!line.empty() && !isBody) expected.push_back(line);
    }
    // Two lists name only the body: the tool that wrote them saved nothing else.
    if (expected.empty()) continue;
    ParsedMessage message = engine().parse(readWholeFile(tnef), tnef.filename().string(), MailFormat::tnef);
    std::vector<std::string> names;
    // The names come from the evidence, not from attachmentNames, since the published lists know
    // nothing of pictures hidden because a body shows them. The order has to agree as well.
    for (const auto& part : message.evidence->attachments) names.push_back(part.filename);
    EXPECT_EQ(names, expected) << tnef;
    ++compared;
  }
  // Without a lower bound the test would pass when no list found its file and nothing was
  // compared.
  EXPECT_GE(compared, 8);
}

TEST(ParserScriptTests, ReadsOutlookMessagesOfTheCorpus) {
  auto files = test::corpusFiles({".msg"});
  if (files.empty()) GTEST_SKIP() << "no shared corpus";
  int withParties = 0;
  int withBodies = 0;
  int withAttachmentBytes = 0;
  for (const auto& path : files) {
    Bytes data = readWholeFile(path);
    // The extension alone is not enough: a file that is named .msg but detected as another format
    // is left out of the counts.
    if (detectMailFormat(data, path.filename().string()) != MailFormat::msg) continue;
    try {
      ParsedMessage message = engine().parse(data, path.filename().string(), MailFormat::msg);
      // A sender or one To recipient is enough here, and either kind of body below. The attachment
      // count is of parts, so one message can add several.
      if (message.from || !message.to.empty()) ++withParties;
      if (message.text || message.html) ++withBodies;
      if (message.evidence)
        for (const auto& part : message.evidence->attachments)
          if (!part.content.empty()) ++withAttachmentBytes;
    } catch (const MailParseError&) {
    }
  }
  // Refused files are skipped silently in the loop, so these floors are what would reveal a parser
  // that has begun to refuse or empty most messages. They hold for the shared corpus and may need
  // changing with it.
  EXPECT_GT(withParties, 40);
  EXPECT_GT(withBodies, 40);
  EXPECT_GT(withAttachmentBytes, 20);
}

// Every file of the corpus parses or fails with a sentence; none stops the process. The
// expected outputs beside the messages (JSON, lists, RTF, pictures) hold no message and are
// refused; nearly every message file opens.
TEST(ParserScriptTests, EveryCorpusFileParsesOrFailsWithASentence) {
  auto files = test::corpusFiles();
  if (files.empty()) GTEST_SKIP() << "no shared corpus";
  int messages = 0;
  int parsed = 0;
  int failed = 0;
  for (const auto& path : files) {
    Bytes data = readWholeFile(path);
    MailFormat format = detectMailFormat(data, path.filename().string());
    const bool isMessage = path.string().find("/_oracles/") == std::string::npos;
    // A bool adds 1 or 0, so only files outside _oracles count as messages. Parsed is raised the
    // same way, and only once the parse has returned without throwing.
    messages += isMessage;
    try {
      engine().parse(data, path.filename().string(), format);
      parsed += isMessage;
    } catch (const MailParseError& error) {
      EXPECT_FALSE(error.description.empty()) << path;
      // Counts refusals of expected outputs too, so parsed and failed together can exceed
      // messages. It is used only in the message below.
      ++failed;
    }
  }
  // Multiplying before dividing keeps the integer arithmetic from giving zero. The bound is strict
  // and rounded down: of 200 messages at least 197 must open, of 10 all must, and a corpus with no
  // messages at all fails.
  EXPECT_GT(parsed, messages * 98 / 100) << failed << " failed";
}

}  // namespace
}  // namespace letterwise
