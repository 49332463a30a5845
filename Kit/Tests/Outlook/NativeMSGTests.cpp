/*
 * Tests the reading of whole Outlook message files, built in memory, into a parsed message. The
 * helpers put parts together by property id, and each test sets the properties its rule depends
 * on. Two entry points are covered: the full parse, and the summary for a list row, which takes a
 * limit on the body bytes it keeps and returns no warnings. Both have to list the same attachments
 * under the same names.
 */
#include "LetterwiseKit/Outlook/NativeMSG.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "LetterwiseKit/Model/MailParseError.hpp"
#include "Support/CompressedRtfWriter.hpp"
#include "Support/MsgBuilder.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

using test::bytesOf;
using test::MsgPart;
using ::testing::ElementsAre;

MailAddress addr(std::string email, std::optional<std::string> name = std::nullopt) {
  return MailAddress{std::move(name), std::move(email)};
}

// Drops the byte count; tests that check it call the counting functions themselves.
ParsedMessage parse(const MsgPart& part) { return NativeMSG::parseCounting(test::buildMsg(part)).message; }

// Without a type, property 0x0C15 is left out altogether, as in a file that does not say what kind
// of recipient this is.
MsgPart recipient(std::string name, std::string email, std::optional<std::int32_t> type) {
  MsgPart r;
  r.unicode(0x3001, name).unicode(0x3003, email).unicode(0x3002, "SMTP");
  if (type) r.int32(0x0C15, *type);
  return r;
}

// The name and the data can each be left out: a missing name makes the parser number the
// attachment, missing data makes it skip the attachment with a warning.
MsgPart fileAttachment(std::optional<std::string> name, bool withData = true) {
  MsgPart a;
  a.int32(0x3705, 1);
  if (name) a.unicode(0x3707, *name);
  if (withData) a.binary(0x3701, bytesOf("data"));
  return a;
}

// The attachment gets no name of its own, so the list has to take one from the subject of the
// inner message.
MsgPart embeddedWithSubject(std::string subject) {
  MsgPart inner;
  inner.unicode(0x0037, subject);
  MsgPart a;
  a.embed(inner);
  return a;
}

TEST(NativeMSGTests, X500SenderResolvesToItsSmtpAddress) {
  MsgPart message;
  message.unicode(0x0037, "Hi").unicode(0x0C1A, "Alice").unicode(0x0C1F, "/O=ORG/OU=SITE/CN=RECIPIENTS/CN=ALICE")
      .unicode(0x0C1E, "EX");
  // The sender's address is an Exchange path. When an SMTP address is present under 0x5D01 it
  // wins; without it the path itself is kept, so the sender is not lost.
  MsgPart withSmtp = message;
  withSmtp.unicode(0x5D01, "alice@example.com");
  ParsedMessage parsed = parse(withSmtp);
  EXPECT_EQ(parsed.subject, "Hi");
  EXPECT_EQ(parsed.from, addr("alice@example.com", "Alice"));
  EXPECT_FALSE(parsed.sender);
  EXPECT_EQ(parse(message).from, addr("/O=ORG/OU=SITE/CN=RECIPIENTS/CN=ALICE", "Alice"));
}

TEST(NativeMSGTests, SentRepresentingAndSender) {
  // Ids 0x0042 and 0x0065 say on whose behalf the mail is sent, 0x0C1A and 0x0C1F who sent it. The
  // first pair becomes from; sender is filled only when the two differ.
  MsgPart same;
  same.unicode(0x0042, "Boss").unicode(0x0065, "boss@example.com").unicode(0x0C1A, "Boss")
      .unicode(0x0C1F, "boss@example.com");
  ParsedMessage parsed = parse(same);
  EXPECT_EQ(parsed.from, addr("boss@example.com", "Boss"));
  EXPECT_FALSE(parsed.sender);
  MsgPart other = same;
  // Sets the address again and the later value counts, so the sender now differs by address while
  // the name stays Boss.
  other.unicode(0x0C1F, "assistant@example.com");
  parsed = parse(other);
  EXPECT_EQ(parsed.from, addr("boss@example.com", "Boss"));
  EXPECT_EQ(parsed.sender, addr("assistant@example.com", "Boss"));
}

TEST(NativeMSGTests, RecipientsByType) {
  MsgPart message;
  // The blind copy, type 3, appears in neither list, and the recipient without a type goes to the
  // to list. That one's name merely repeats the address, so it is dropped.
  message.recipients = {recipient("To One", "one@example.com", 1), recipient("Copy", "cc@example.com", 2),
                        recipient("Blind", "bcc@example.com", 3), recipient("two@example.com", "two@example.com", {})};
  ParsedMessage parsed = parse(message);
  EXPECT_THAT(parsed.to, ElementsAre(addr("one@example.com", "To One"), addr("two@example.com")));
  EXPECT_THAT(parsed.cc, ElementsAre(addr("cc@example.com", "Copy")));
}

TEST(NativeMSGTests, ZeroSubmitTimeFallsBackToDelivery) {
  MsgPart message;
  // A submit time of zero counts as not set, so the delivery time under 0x0E06 is used. The file
  // time helper takes milliseconds, the date seconds.
  message.time(0x0039, 0).time(0x0E06, test::filetimeOf(1700000000000));
  EXPECT_EQ(parse(message).date, Date::fromUnixSeconds(1700000000));
  MsgPart submitted;
  submitted.time(0x0039, test::filetimeOf(1600000000000)).time(0x0E06, test::filetimeOf(1700000000000));
  EXPECT_EQ(parse(submitted).date, Date::fromUnixSeconds(1600000000));
  EXPECT_FALSE(parse(MsgPart{}).date);
}

TEST(NativeMSGTests, AttachmentNumberingAcrossInlineAndUnnamed) {
  // The content id matches the cid link in the HTML body below, so the picture counts as shown
  // there and is not listed.
  MsgPart inlinePicture = fileAttachment("logo.png");
  inlinePicture.unicode(0x3712, "logo@x");
  // The value 4 under 0x3714 also keeps an attachment off the list, here without a content id.
  MsgPart flagged = fileAttachment({});
  flagged.int32(0x3714, 4);
  MsgPart message;
  message.binary(0x1013, bytesOf("<img src=\"cid:logo@x\">"));
  message.attachments = {inlinePicture, fileAttachment({}), fileAttachment("a.txt"), fileAttachment("gone.txt", false),
                         flagged, fileAttachment({})};
  // Unnamed attachments are numbered by their position, counted from 0, and hidden or skipped ones
  // use up a number too. Positions 0, 3 and 4 are not listed, so the last attachment is
  // attachment-5.
  ParsedMessage parsed = parse(message);
  EXPECT_THAT(parsed.attachmentNames, ElementsAre("attachment-1", "a.txt", "attachment-5"));
  EXPECT_THAT(parsed.warnings, ElementsAre("msg-0: attachment \"gone.txt\" has no data; skipped"));
  MsgPart nameless;
  nameless.attachments = {fileAttachment({}, false)};
  // Named as it would be listed, as the script engine names it.
  EXPECT_THAT(parse(nameless).warnings, ElementsAre("msg-0: attachment \"attachment-0\" has no data; skipped"));
}

TEST(NativeMSGTests, EmbeddedMessagesAreNamedByTheirSubject) {
  // The attachment's own name under 0x3001 wins over the inner subject and is used as it stands,
  // with no .msg added.
  MsgPart named = embeddedWithSubject("ignored");
  named.unicode(0x3001, "Forwarded mail");
  MsgPart message;
  // A subject has to become a usable file name: the colon, slash and question mark each turn into
  // an underscore. An empty subject gives message.msg.
  message.attachments = {embeddedWithSubject("Re: a/b?"), embeddedWithSubject(""), named};
  ParsedMessage parsed = parse(message);
  EXPECT_THAT(parsed.attachmentNames, ElementsAre("Re_ a_b_.msg", "message.msg", "Forwarded mail"));
  EXPECT_TRUE(parsed.warnings.empty());
  MsgPart noStorage;
  // Type 5 claims an embedded message, but none is attached to this part. That must end in a
  // warning, not a failed parse.
  MsgPart claim;
  claim.int32(0x3705, 5);
  noStorage.attachments = {claim};
  EXPECT_THAT(parse(noStorage).warnings,
              ElementsAre("msg-0: attachment claims an embedded message but has no storage for it"));
}

TEST(NativeMSGTests, NestingStopsBelowSixteenLevels) {
  MsgPart innermost;
  innermost.unicode(0x0037, "level 17");
  MsgPart current = innermost;
  // Builds from the inside out, each round wrapping the message made before it. Afterwards current
  // is level 1, and the top message embeds it, so 17 messages lie below the top.
  for (int level = 16; level >= 1; --level) {
    MsgPart holder;
    holder.unicode(0x0037, "level " + std::to_string(level));
    holder.attachments = {MsgPart{}.embed(current)};
    current = holder;
  }
  MsgPart top;
  top.unicode(0x0037, "top");
  top.attachments = {MsgPart{}.embed(current)};
  ParsedMessage parsed = parse(top);
  EXPECT_THAT(parsed.attachmentNames, ElementsAre("level 1.msg"));
  std::string part = "msg-0";
  // Each message has a single attachment, yet the numbers run from 0 to 15, because the count goes
  // on rising with the depth. The warning names the message 16 steps down, whose own attachment,
  // level 17, is not opened.
  for (int level = 0; level < 16; ++level) part += "-att" + std::to_string(level) + "-msg";
  EXPECT_THAT(parsed.warnings, ElementsAre(part + ": embedded messages nested deeper than 16; not recursing"));
}

TEST(NativeMSGTests, RtfOnlyBodies) {
  MsgPart htmlRtf;
  // The fromhtml mark says that this RTF wraps an HTML body. The htmltag groups supply the tags,
  // and the text between them goes into both the HTML and the plain text. The escaped byte e9 is
  // an accented e in code page 1252, two bytes in UTF-8.
  htmlRtf.binary(0x1009, test::compressRtfLiterally(bytesOf(
                             "{\\rtf1\\ansi\\ansicpg1252\\fromhtml1 {\\*\\htmltag <p>}Hi \\'e9{\\*\\htmltag </p>}}")));
  ParsedMessage parsed = parse(htmlRtf);
  EXPECT_EQ(parsed.html, "<p>Hi \xC3\xA9</p>");
  EXPECT_EQ(parsed.text, "Hi \xC3\xA9");
  EXPECT_TRUE(parsed.warnings.empty());

  MsgPart textRtf;
  // Without the fromhtml mark the RTF gives plain text only, with each \par as a line break.
  textRtf.binary(0x1009, test::compressRtfLiterally(bytesOf("{\\rtf1\\ansi one\\par two}")));
  parsed = parse(textRtf);
  EXPECT_FALSE(parsed.html);
  EXPECT_EQ(parsed.text, "one\ntwo");

  MsgPart summary = htmlRtf;
  // A summary takes no preview from an RTF body, although 1000 bytes would leave ample room for
  // it.
  ParsedMessage listed = NativeMSG::summarizeCounting(test::buildMsg(summary), 1000).message;
  EXPECT_FALSE(listed.html);
  EXPECT_FALSE(listed.text);
}

TEST(NativeMSGTests, BodiesAndDamagedRtf) {
  MsgPart message;
  // The RTF stream has the letters ABCD where the magic belongs. It must cost only a warning, with
  // the other two bodies kept.
  message.unicode(0x1000, "plain body").binary(0x1013, bytesOf("<b>html</b>")).binary(0x1009, bytesOf("01234567ABCDxxxx"));
  ParsedMessage parsed = parse(message);
  EXPECT_EQ(parsed.text, "plain body");
  EXPECT_EQ(parsed.html, "<b>html</b>");
  EXPECT_THAT(parsed.warnings,
              ElementsAre("msg-0: compressed RTF body could not be decoded: unknown compressed-RTF magic 0x44434241"));
}

TEST(NativeMSGTests, Summary) {
  MsgPart message;
  message.unicode(0x0037, "Subject")
      .unicode(0x0C1A, "Al")
      .unicode(0x0C1F, "al@example.com")
      .unicode(0x1000, "Hello world")
      .binary(0x1013, bytesOf("<p><img src=\"cid:logo@x\"></p>"));
  MsgPart inlinePicture = fileAttachment("logo.png");
  inlinePicture.unicode(0x3712, "logo@x");
  MsgPart embedded = embeddedWithSubject("inner");
  embedded.unicode(0x3707, "inner.msg");
  message.attachments = {inlinePicture, fileAttachment({}), embedded, fileAttachment({})};
  message.recipients = {recipient("To", "to@example.com", 1)};
  Bytes file = test::buildMsg(message);

  // A limit of 0 keeps no body text, but names, addresses and attachments must still be complete.
  auto none = NativeMSG::summarizeCounting(file, 0);
  EXPECT_FALSE(none.message.text);
  EXPECT_FALSE(none.message.html);
  // Numbered as the whole read numbers them, the picture the body shows among them.
  EXPECT_THAT(none.message.attachmentNames, ElementsAre("attachment-1", "inner.msg", "attachment-3"));
  EXPECT_EQ(none.message.attachmentNames, NativeMSG::parseCounting(file).message.attachmentNames);
  EXPECT_EQ(none.message.subject, "Subject");
  EXPECT_EQ(none.message.from, addr("al@example.com", "Al"));
  EXPECT_THAT(none.message.to, ElementsAre(addr("to@example.com", "To")));

  // The body is UTF-16, so six bytes give three characters, and the count of bytes read rises by
  // exactly those six.
  auto prefix = NativeMSG::summarizeCounting(file, 6);
  EXPECT_EQ(prefix.message.text, "Hel");
  EXPECT_EQ(prefix.streamBytes, none.streamBytes + 6);
  EXPECT_TRUE(prefix.message.warnings.empty());
}

// A row lists what the whole read lists: an attachment with a content id is left out only when
// a body shows it, whatever part of the body the row itself keeps for its preview.
TEST(NativeMSGTests, SummaryListsTheAttachmentsTheWholeReadLists) {
  // The embedded flag makes the first attachment a message instead of a picture. The listed names
  // are expected from the full parse and from both summaries.
  struct Case {
    std::string what;
    std::optional<std::string> plain;
    std::optional<std::string> html;
    std::optional<std::string> rtf;
    bool embedded;
    std::vector<std::string> listed;
  };
  // The 3000 characters put the picture's link far beyond the largest preview used below, so a
  // search of the preview alone would miss it and list the logo.
  const std::string shows = "<p>" + std::string(3000, 'x') + "<img src=\"cid:Logo@Corp.example\"></p>";
  const std::vector<Case> cases{
      {"shown by the HTML past the preview", std::nullopt, shows, std::nullopt, false, {"notes.txt"}},
      {"shown by the HTML, with a plain body", "See the logo.", shows, std::nullopt, false, {"notes.txt"}},
      {"shown by the HTML in the RTF",
       "See the logo.",
       std::nullopt,
       "{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag64 <img src=\"cid:logo@corp.example\">}}",
       false,
       {"notes.txt"}},
      {"not shown", "See the logo.", "<p>no picture</p>", std::nullopt, false, {"logo.png", "notes.txt"}},
      {"no body", std::nullopt, std::nullopt, std::nullopt, false, {"logo.png", "notes.txt"}},
      {"an embedded message", "See the attached.", "<p>attached</p>", std::nullopt, true, {"logo.png", "notes.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MsgPart message;
    message.unicode(0x0037, "Pictures");
    if (c.plain) message.unicode(0x1000, *c.plain);
    if (c.html) message.binary(0x1013, bytesOf(*c.html));
    if (c.rtf) message.binary(0x1009, test::compressRtfLiterally(bytesOf(*c.rtf)));
    MsgPart picture = c.embedded ? embeddedWithSubject("inner") : fileAttachment("logo.png");
    if (c.embedded) picture.unicode(0x3707, "logo.png");
    // This id has angle brackets, which the cid links lack, and the RTF case writes it in lower
    // case. The match has to allow for both.
    picture.unicode(0x3712, "<Logo@Corp.example>");
    message.attachments = {picture, fileAttachment("notes.txt")};
    const Bytes file = test::buildMsg(message);
    EXPECT_EQ(NativeMSG::parseCounting(file).message.attachmentNames, c.listed);
    for (std::int64_t prefix : {0, 100}) {
      const ParsedMessage row = NativeMSG::summarizeCounting(file, prefix).message;
      EXPECT_EQ(row.attachmentNames, c.listed) << prefix;
      EXPECT_TRUE(row.warnings.empty());
    }
  }
}

TEST(NativeMSGTests, CountsPropertyStreamBytes) {
  MsgPart message;
  message.unicode(0x0037, "abc").binary(0x1013, bytesOf("12345"));
  auto counted = NativeMSG::parseCounting(test::buildMsg(message));
  // Three UTF-16 characters take 6 bytes and the HTML takes 5, which makes 11; the property list
  // adds nothing.
  EXPECT_EQ(counted.streamBytes, 11);
}

TEST(NativeMSGTests, CompoundFileFailuresAreRaised) {
  try {
    // One byte short of the 512-byte header. Here the whole parse fails, since there is no message
    // to attach a warning to.
    NativeMSG::parseCounting(Bytes(511, 0));
    FAIL();
  } catch (const MailParseError& error) {
    EXPECT_EQ(error.description, "file is 511 bytes, too short to be a compound file (need 512)");
  }
}

TEST(NativeMSGTests, CompoundFileWarningsComeFirst) {
  test::CompoundFile file = test::buildMsgFile(MsgPart{}.unicode(0x0037, "s"));
  // Offset 0x20 of the file header holds the mini sector shift. A shift of 7 would mean 128-byte
  // mini sectors; the reader goes on with 6, or 64 bytes, and reports that.
  file.setU16(0x20, 7);
  ParsedMessage parsed = NativeMSG::parseCounting(file.bytes).message;
  EXPECT_THAT(parsed.warnings, ElementsAre("unusual mini sector shift 7; assuming 6 (64-byte mini sectors)"));
  // The same file gives no warning in a summary, as a list row does not carry them.
  EXPECT_TRUE(NativeMSG::summarizeCounting(file.bytes, 10).message.warnings.empty());
}

}  // namespace
}  // namespace letterwise
