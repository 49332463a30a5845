/*
 * Turns raw message bytes into the summary row of a list and checks each field. Outlook messages
 * are assembled with a builder and go through summarizeMSG, which also yields a preview; Internet
 * messages go through summarizeRFC822, which works from the header block alone. The helpers that
 * cut that block and look for multipart/mixed are tested on their own. Input that cannot be parsed
 * gives a row holding a failure, and the last test takes rows through JSON and back.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Mailbox/Summarizer.hpp"
#include "Support/MsgBuilder.hpp"

namespace letterwise {
namespace {

using test::MsgPart;

// The length comes from the view, so a literal's closing zero byte is not part of the data.
ByteView bytesOf(std::string_view text) { return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}; }
std::string textOf(ByteView bytes) { return {bytes.begin(), bytes.end()}; }

MsgPart attachment(std::string name) {
  MsgPart a;
  a.int32(0x3705, 1).unicode(0x3707, name).binary(0x3701, bytesOf("data"));
  return a;
}

TEST(SummarizerTests, MsgRowHasPartiesAttachmentsAndPreview) {
  MsgPart message;
  // The preview is cleaned up in several ways: the image placeholder and the bracketed link are
  // dropped, the line break and the tab collapse, and the ends are trimmed, which leaves "Hello
  // there".
  message.unicode(0x0037, "Quarterly").unicode(0x0C1A, "Al").unicode(0x0C1F, "al@example.com")
      .unicode(0x1000, "[image: logo.png]\r\nHello\tthere <https://x.y/>");
  message.attachments = {attachment("a.pdf")};
  MessageSummary row = Summarizer::summarizeMSG(test::buildMsg(message), MailboxLimits::standard());
  EXPECT_EQ(row.subject, "Quarterly");
  EXPECT_EQ(row.from, (MailAddress{"Al", "al@example.com"}));
  EXPECT_TRUE(row.hasAttachments);
  EXPECT_EQ(row.preview, "Hello there");
  EXPECT_FALSE(row.failure);
}

TEST(SummarizerTests, MsgWithoutSubjectOrPlainTextUsesFallbacks) {
  MsgPart htmlOnly;
  // The plain text is present but empty, so the preview falls back to the HTML. The style content
  // is dropped, tags vanish without leaving a space, so "Fr<b>om</b>" becomes "From", and &amp; is
  // decoded.
  htmlOnly.unicode(0x1000, "").binary(0x1013, bytesOf("<style>p{}</style><p>Fr<b>om</b> HTML &amp; co</p>"));
  MessageSummary row = Summarizer::summarizeMSG(test::buildMsg(htmlOnly), MailboxLimits::standard());
  EXPECT_EQ(row.subject, "(no subject)");
  EXPECT_EQ(row.preview, "From HTML & co");
  EXPECT_FALSE(row.hasAttachments);

  MsgPart bare;
  // An empty subject is treated like the absent one above. With no body of either sort the preview
  // is nullopt, not an empty string.
  bare.unicode(0x0037, "");
  row = Summarizer::summarizeMSG(test::buildMsg(bare), MailboxLimits::standard());
  EXPECT_EQ(row.subject, "(no subject)");
  EXPECT_EQ(row.preview, std::nullopt);
}

TEST(SummarizerTests, BytesThatAreNotACompoundFileGiveADamagedRow) {
  // Readable as an Internet message, but not as a compound file. The problem comes back inside the
  // row instead of as an exception, so one bad item need not stop a caller's list.
  MessageSummary row = Summarizer::summarizeMSG(bytesOf("From: a@b.c\r\n\r\nhello"), MailboxLimits::standard());
  ASSERT_TRUE(row.failure);
  EXPECT_EQ(row.failure->kind, MessageProblem::Kind::damaged);
  // rfind with position 0 can match only at the start, which makes this a prefix test; the rest of
  // the detail is left open.
  EXPECT_EQ(row.failure->detail.rfind("The Outlook message is damaged: ", 0), 0u) << row.failure->detail;
  EXPECT_EQ(row.subject, "");
  EXPECT_FALSE(row.hasAttachments);
  // Equality with a fresh failed row proves that no other field was filled in. The subject stays
  // empty and does not become "(no subject)".
  EXPECT_EQ(row, MessageSummary::failed(*row.failure));
}

TEST(SummarizerTests, InternetMessageRowComesFromTheHeaderBlock) {
  MessageSummary row = Summarizer::summarizeRFC822(
      bytesOf("From: Ann <ann@x.org>\r\nTo: bo@y.org, cy@z.org\r\nCc: di@w.org\r\nSubject: Hello\r\n"
              "Date: Tue, 1 Dec 2026 09:00:00 +0000\r\nContent-Type: MULTIPART/Mixed; boundary=x\r\n\r\n--x\r\nbody"));
  EXPECT_EQ(row.subject, "Hello");
  EXPECT_EQ(row.from, (MailAddress{"Ann", "ann@x.org"}));
  EXPECT_EQ(row.to.size(), 2u);
  EXPECT_EQ(row.cc.size(), 1u);
  // 1 December 2026 is day 20788 after 1 January 1970, and 20788 * 86400 + 9 * 3600 = 1796115600.
  EXPECT_EQ(row.date, Date::fromUnixSeconds(1796115600));
  // The body holds no attachment; the flag rests on the Content-Type field alone, whose value is
  // matched without regard to case.
  EXPECT_TRUE(row.hasAttachments);
  EXPECT_FALSE(row.preview);
  EXPECT_FALSE(row.failure);

  row = Summarizer::summarizeRFC822(bytesOf("From: ann@x.org\nContent-Type: multipart/alternative; boundary=y\n\n"));
  EXPECT_EQ(row.subject, "(no subject)");
  EXPECT_FALSE(row.hasAttachments);

  // Cut inside the fields: the complete lines are read, the cut one is dropped.
  row = Summarizer::summarizeRFC822(bytesOf("Subject: Whole\nFrom: ann@x.org\nTo: bo@y.o"));
  EXPECT_EQ(row.subject, "Whole");
  EXPECT_TRUE(row.to.empty());
}

TEST(SummarizerTests, HeaderBlockEndsAtTheEmptyLine) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // The block includes the empty line that ends it. Without one it stops after the last line feed,
  // so a cut field is dropped, and without a line feed the input is returned whole. A line holding
  // one space is not empty and ends nothing.
  const Case cases[] = {
      {"A: 1\r\nB: 2\r\n\r\nbody", "A: 1\r\nB: 2\r\n\r\n"},
      {"A: 1\nB: 2\n\nbody\n\nmore", "A: 1\nB: 2\n\n"},
      {"A: 1\nB: 2", "A: 1\n"},
      {"A: 1\n \nB: 2\n", "A: 1\n \nB: 2\n"},
      {"no line feed", "no line feed"},
      {"", ""},
  };
  for (const auto& c : cases) {
    ByteView block = Summarizer::headerBlock(bytesOf(c.input));
    EXPECT_EQ(textOf(block), c.expected) << c.input;
    // Cutting a block again must change nothing, so code may pass on one that is already cut.
    EXPECT_EQ(textOf(Summarizer::headerBlock(block)), c.expected) << c.input;
  }
}

TEST(SummarizerTests, OnlyAFirstMultipartMixedMarksAttachments) {
  struct Case {
    std::string block;
    bool expected;
  };
  // The field name matches in any case and the value may continue on an indented line. When the
  // field is repeated the first one decides, and text after the empty line is body, so it does not
  // count.
  const Case cases[] = {
      {"Subject: x\r\nContent-Type: MULTIPART/Mixed; boundary=x\r\n\r\n", true},
      {"content-type:\r\n  multipart/mixed;\r\n boundary=\"b\"\r\n\r\n", true},
      {"Content-Type: multipart/alternative; boundary=x\n\n", false},
      {"Subject: none\n\n", false},
      {"Content-Type: text/plain\nContent-Type: multipart/mixed\n\n", false},
      {"Content-Type:\n\nmultipart/mixed\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Summarizer::isMultipartMixed(bytesOf(c.block)), c.expected) << c.block;
}

TEST(SummarizerTests, JsonOfAFailedRowHoldsOnlyTheRequiredKeysAndTheFailure) {
  MessageSummary failed = MessageSummary::failed(MessageProblem(MessageProblem::Kind::damaged, "bad", 3));
  EXPECT_EQ(failed, MessageSummary::failed(MessageProblem(MessageProblem::Kind::damaged, "bad", 3)));
  boost::json::value json = toJson(failed);
  // The sender, date and preview have no value here, and their keys are left out instead of being
  // written as null.
  EXPECT_EQ(serializeJson(json),
            R"({"subject":"","to":[],"cc":[],"hasAttachments":false,"failure":{"kind":"damaged","detail":"bad","size":3}})");
  EXPECT_EQ(fromJson<MessageSummary>(json), failed);

  // The fractional date and the address without a name check that neither is rounded or filled in
  // on the way through text.
  MessageSummary full{"S", MailAddress{std::nullopt, "a@b.c"}, {{"T", "t@b.c"}}, {}, Date::fromReferenceSeconds(1.5), true, std::nullopt, "p"};
  EXPECT_EQ(fromJson<MessageSummary>(parseJson(serializeJson(toJson(full)))), full);
  // Only hasAttachments is missing, so a required key must not be given a default silently.
  EXPECT_THROW(fromJson<MessageSummary>(parseJson(R"({"subject":"","to":[],"cc":[]})")), JsonError);
}

}  // namespace
}  // namespace letterwise
