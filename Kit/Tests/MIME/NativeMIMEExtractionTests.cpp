/*
 * Checks what the MIME parser takes out of a message before it becomes a final record: bodies,
 * attachments, header fields and warnings. Messages are assembled from a few shared parts, nested
 * by the multipart and wrapped helpers, and run through a fresh parser each time. The cases settle
 * when text and HTML are converted into each other, when an attachment keeps its content, and when
 * a nested message is opened or merely listed. Expected conversions come from the same formatter
 * functions, so these tests fix how pieces are joined, not how they look.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/MIME/NativeMIMEParser.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Platform/TimeZone.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeHTMLToText.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeTextFormat.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

struct Parsed {
  NativeMIMEMessage message;
  std::vector<std::string> warnings;
};

Parsed parseMime(std::string_view text) {
  NativeMIMEParser parser(0, TimeZone::utc());
  NativeMIMEMessage message = parser.parse(test::bytesOf(text));
  // The warnings are read after the parse because the parser gathers them while it works.
  return {std::move(message), parser.warnings()};
}

// An absent value gets a visible marker, so that a missing body cannot pass for an empty one.
std::string show(const std::optional<JSString>& text) { return text ? utf16ToUtf8(*text) : "<none>"; }
std::string show(const std::optional<std::string>& text) { return text.value_or("<none>"); }

// A message with the given parts under one multipart of the subtype.
std::string multipart(std::string_view subtype, const std::vector<std::string>& parts, std::string_view headers = "",
                      std::string_view boundary = "=sep") {
  std::string b(boundary);
  // The boundary is quoted because the default one contains an equals sign, which MIME does not
  // allow in a bare parameter value.
  std::string text = std::string(headers) + "Content-Type: multipart/" + std::string(subtype) + "; boundary=\"" + b + "\"\n\n";
  for (const auto& part : parts) text += "--" + b + "\n" + part + "\n";
  return text + "--" + b + "--\n";
}

const std::string plainPart = "Content-Type: text/plain\n\nplain";
const std::string htmlPart = "Content-Type: text/html\n\n<p>html</p>";
const std::string imagePart = "Content-Type: image/png; name=pic.png\nContent-Transfer-Encoding: base64\n\niVBORw==";
const std::string imageWithId = "Content-Type: image/png\nContent-ID: <pic@x>\nContent-Transfer-Encoding: base64\n\niVBORw==";

TEST(NativeMIMEExtractionTests, BodiesFromTextParts) {
  Parsed alternative = parseMime(multipart("alternative", {plainPart, htmlPart}));
  // The two parts are versions of one content, so neither body gets a converted copy of the other.
  EXPECT_EQ(show(alternative.message.text), "plain\n");
  EXPECT_EQ(show(alternative.message.html), "<p>html</p>\n");

  // Side by side, each body holds a converted copy of the other part.
  Parsed mixed = parseMime(multipart("mixed", {plainPart, imagePart, htmlPart}));
  // The pieces follow the order of the parts and are joined by one line feed; the picture between
  // them leaves no trace in either body.
  EXPECT_EQ(show(mixed.message.html), utf16ToUtf8(NativeTextFormat::textToHtml(u"plain\n")) + "\n<p>html</p>\n");
  EXPECT_EQ(show(mixed.message.text), "plain\n\n" + utf16ToUtf8(NativeTextFormat::htmlToText(u"<p>html</p>\n")));
  ASSERT_EQ(mixed.message.attachments.size(), 1u);
  EXPECT_EQ(show(mixed.message.attachments[0].filename), "pic.png");
  // Without a Content-ID nothing can refer to the picture, and only its description is kept.
  EXPECT_FALSE(mixed.message.attachments[0].content.has_value());

  // The nearest alternative is the key even through an intervening multipart.
  Parsed deep = parseMime(multipart("alternative", {plainPart, multipart("related", {htmlPart, imageWithId})}));
  EXPECT_EQ(show(deep.message.text), "plain\n");
  EXPECT_EQ(show(deep.message.html), "<p>html</p>\n");

  Parsed plainOnly = parseMime("Subject: x\n\nhello\n");
  EXPECT_EQ(show(plainOnly.message.text), "hello\n");
  // A lone text body is not converted, so HTML stays unset.
  EXPECT_FALSE(plainOnly.message.html);

  Parsed onlyAttachments = parseMime(multipart("mixed", {imagePart}));
  EXPECT_FALSE(onlyAttachments.message.text);
  EXPECT_FALSE(onlyAttachments.message.html);
}

TEST(NativeMIMEExtractionTests, Attachments) {
  Parsed parsed = parseMime(multipart("mixed", {
                                                   "Content-Type: text/plain\nContent-Disposition: attachment; filename=notes.txt\n\nnotes",
                                                   multipart("related", {htmlPart, imageWithId}),
                                                   imageWithId,
                                                   "Content-Type: application/pdf; name=\"=?utf-8?q?caf=C3=A9.pdf?=\"\n\n%PDF",
                                               }));
  ASSERT_EQ(parsed.message.attachments.size(), 4u);
  const auto& notes = parsed.message.attachments[0];
  EXPECT_EQ(show(notes.filename), "notes.txt");
  EXPECT_EQ(show(notes.disposition), "attachment");
  // Only HTML is shown inline, so there is no text body.
  EXPECT_FALSE(parsed.message.text);
  EXPECT_EQ(show(parsed.message.html), "<p>html</p>\n");

  const auto& related = parsed.message.attachments[1];
  EXPECT_TRUE(related.related);
  // The angle brackets are still here at this stage, unlike in the inline parts of the final
  // record.
  EXPECT_EQ(show(related.contentId), "<pic@x>");
  EXPECT_EQ(related.content, Bytes({0x89, 'P', 'N', 'G'}));
  const auto& outside = parsed.message.attachments[2];
  EXPECT_FALSE(outside.related);
  // A Content-ID is enough to keep the content, even outside a multipart/related.
  EXPECT_TRUE(outside.content.has_value());
  EXPECT_EQ(show(parsed.message.attachments[3].filename), "caf\xC3\xA9.pdf");
  EXPECT_EQ(show(parsed.message.attachments[3].mimeType), "application/pdf");
}

// Starts directly with its header lines, so that a test can put another field in front.
const std::string returned = "Content-Type: message/rfc822\n\nSubject: Returned\nFrom: a@b.c\n\nreturned body\n";

TEST(NativeMIMEExtractionTests, NestedMessages) {
  // Inside a multipart/report the returned message stays closed: it is listed after the delivery
  // status and its body does not reach the text.
  Parsed report = parseMime(multipart("report", {plainPart, "Content-Type: message/delivery-status\n\nStatus: 5.0.0", returned}));
  EXPECT_EQ(show(report.message.text), "plain\n");
  ASSERT_EQ(report.message.attachments.size(), 2u);
  EXPECT_EQ(show(report.message.attachments[1].mimeType), "message/rfc822");

  Parsed attached = parseMime(multipart("mixed", {plainPart, "Content-Disposition: attachment\n" + returned}));
  // An attachment disposition keeps the message closed in a multipart/mixed as well.
  EXPECT_EQ(show(attached.message.text), "plain\n");
  EXPECT_EQ(attached.message.attachments.size(), 1u);

  // The inner boundary must differ from the outer one, or the outer multipart would be cut at the
  // inner lines.
  std::string inner = multipart("mixed", {"Content-Type: text/plain\n\ninner body", imagePart}, "Subject: Inner\nFrom: In <in@x.y>\n", "=in");
  Parsed read = parseMime(multipart("mixed", {plainPart, "Content-Type: message/rfc822\n\n" + inner}));
  Warnings warnings(10);
  NativeMIMEMessage header;
  header.subject = u"Inner";
  header.from = NativeAddressEntry{u"in@x.y", u"In", std::nullopt};
  std::string block = utf16ToUtf8(NativeTextFormat::formatTextHeader(header, TimeZone::utc(), warnings));
  // An opened message adds its header block and then its body, with a line feed before each.
  EXPECT_EQ(show(read.message.text), "plain\n\n" + block + "\ninner body\n");
  // The inner picture moves up into the outer message's list, and the opened message itself is not
  // listed.
  ASSERT_EQ(read.message.attachments.size(), 1u);
  EXPECT_EQ(show(read.message.attachments[0].filename), "pic.png");
  EXPECT_FALSE(read.message.html);
}

std::string wrapped(int levels) {
  std::string message = "Subject: innermost\n\ncore\n";
  // Wraps from the inside out, so the highest number is the outermost message.
  for (int i = 0; i < levels; ++i) message = "Subject: level " + std::to_string(i) + "\nContent-Type: message/rfc822\n\n" + message;
  return message;
}

TEST(NativeMIMEExtractionTests, NestingDepth) {
  // Exactly 32 levels are still opened, down to the innermost text.
  Parsed within = parseMime(wrapped(32));
  EXPECT_TRUE(within.warnings.empty());
  EXPECT_TRUE(within.message.attachments.empty());
  EXPECT_NE(show(within.message.text).find("core"), std::string::npos);

  // One level more and the innermost message is closed: it becomes an attachment and its text is
  // left out, with a warning instead of a failure.
  Parsed beyond = parseMime(wrapped(33));
  EXPECT_EQ(beyond.warnings,
            std::vector<std::string>{"message/rfc822 parts nested deeper than 32; the innermost is listed as an attachment."});
  ASSERT_EQ(beyond.message.attachments.size(), 1u);
  EXPECT_EQ(show(beyond.message.attachments[0].mimeType), "message/rfc822");
  EXPECT_EQ(show(beyond.message.text).find("core"), std::string::npos);
}

TEST(NativeMIMEExtractionTests, HeaderFields) {
  Parsed parsed = parseMime(
      "Subject: first\nSubject: =?utf-8?q?second_=C3=A9?=\n"
      "To: a@x.y, b@x.y\nTo: c@x.y\nCc: \nBcc: Hidden <h@x.y>\n"
      "From: Group: m@x.y;\nSender: S <s@x.y>\n"
      "Date: Thu, 07 Mar 2024 10:05:03 +0100\n\nbody\n");
  const NativeMIMEMessage& message = parsed.message;
  // Of two Subject fields the later one counts.
  EXPECT_EQ(show(message.subject), "second \xC3\xA9");
  ASSERT_TRUE(message.to);
  ASSERT_EQ(message.to->size(), 3u);
  EXPECT_EQ(show((*message.to)[0].address), "c@x.y");
  // An empty Cc field is the same as none, not an empty list.
  EXPECT_FALSE(message.cc);
  ASSERT_TRUE(message.bcc);
  EXPECT_EQ(utf16ToUtf8((*message.bcc)[0].name), "Hidden");
  ASSERT_TRUE(message.from);
  // The group is still there at this stage; only the final record leaves it out.
  EXPECT_TRUE(message.from->group);
  EXPECT_EQ(show(message.sender->address), "s@x.y");
  EXPECT_EQ(show(message.date), "2024-03-07T09:05:03.000Z");
  EXPECT_EQ(message.dateMs, 1709802303000.0);

  Parsed unreadable = parseMime("Date: sometime soon\n\nbody\n");
  // An unreadable date keeps its text as written, and only the milliseconds stay unset.
  EXPECT_EQ(show(unreadable.message.date), "sometime soon");
  EXPECT_FALSE(unreadable.message.dateMs);
  EXPECT_FALSE(unreadable.message.subject);
}

}  // namespace
}  // namespace letterwise
