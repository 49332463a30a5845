// The flood shapes of hostile Internet messages (bare line feeds, thousands of parts, one
// header folded over endless lines, anchors sharing one ">", chains of nested messages),
// compressed-RTF bombs and overlong, deep or lying winmail.dat files, through both engines at
// test size: the engines read them alike, refuse them with the same sentence, and a limit that
// is reached says what was not read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"
#include "Support/CompressedRtfWriter.hpp"
#include "Support/MsgBuilder.hpp"
#include "Support/TestPaths.hpp"
#include "Support/TnefWriter.hpp"

namespace letterwise {
namespace {

using test::bytesOf;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The statics are made at the first call and then shared by the tests here, so one parse must
// leave nothing behind that changes the next. Names other than "jsc" give the native engine.
MessageParsing& engine(const std::string& name) {
  static auto script = Engines::make("jsc");
  static auto native = Engines::make("native");
  return name == "jsc" ? *script : *native;
}

// The parsed message, or the sentence of the failure.
struct Outcome {
  // Set on success, with failure left empty; on a MailParseError it is the other way round, so
  // failure can be printed when a test finds no message.
  std::optional<ParsedMessage> message;
  std::string failure;
};

Outcome outcomeOf(const std::string& engineName, ByteView bytes, MailFormat format, const std::string& name) {
  try {
    return {engine(engineName).parse(bytes, name, format), ""};
  } catch (const MailParseError& error) {
    return {std::nullopt, error.description};
  }
}

std::string parts(int count) {
  std::string text = "From: a@example.com\r\nSubject: parts\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n";
  // Parts are numbered from 0, so the last of 3000 reads "part 2999"; finding that text shows that
  // reading went on to the end.
  for (int i = 0; i < count; ++i) text += "--b\r\nContent-Type: text/plain\r\n\r\npart " + std::to_string(i) + "\r\n";
  return text + "--b--\r\n";
}

std::string folded(int lines) {
  std::string text = "From: a@example.com\r\nSubject: folded";
  // Unfolding takes out the line break and keeps the space, so each line adds three characters,
  // such as " w0", to the subject.
  for (int i = 0; i < lines; ++i) text += "\r\n w" + std::to_string(i % 10);
  return text + "\r\n\r\nbody\r\n";
}

// Made into the plain text beside the plain part, where every "<a" shares the one ">".
std::string anchorsBesidePlain(int count, std::string_view tail = "href=x>link") {
  std::string text =
      "Subject: anchors\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/html\r\n\r\n";
  // None of these tags is closed, so the first ">" comes from the tail. A reader that looks for
  // the closer anew from each "<a" would go over the same text count times.
  for (int i = 0; i < count; ++i) text += "<a ";
  return text + std::string(tail) + "\r\n--b\r\nContent-Type: text/plain\r\n\r\nplain\r\n--b--\r\n";
}

TEST(HostileShapeTests, BothEnginesReadTheFloodsAlike) {
  const std::vector<std::pair<std::string, std::string>> shapes{
      {"line feeds", "From: a@example.com\r\nSubject: lines\r\n\r\n" + std::string(200000, '\n') + "end\n"},
      {"line feeds in CRLF", "Subject: crlf\r\n\r\n" +
                                 [] {
                                   std::string run;
                                   for (int i = 0; i < 50000; ++i) run += "x\r\n\r\n";
                                   return run;
                                 }()},
      {"many parts", parts(3000)},
      {"folded header", folded(50000)},
      {"anchors sharing one closer", anchorsBesidePlain(100000)},
      {"anchors sharing one closer without a target", anchorsBesidePlain(100000, "> gap <a <A href=y <a>two <a>")},
  };
  for (const auto& [name, text] : shapes) {
    SCOPED_TRACE(name);
    Outcome script = outcomeOf("jsc", bytesOf(text), MailFormat::eml, "m.eml");
    Outcome native = outcomeOf("native", bytesOf(text), MailFormat::eml, "m.eml");
    ASSERT_TRUE(script.message) << script.failure;
    ASSERT_TRUE(native.message) << native.failure;
    EXPECT_EQ(script.message->subject, native.message->subject);
    EXPECT_EQ(script.message->text, native.message->text);
    EXPECT_EQ(script.message->html, native.message->html);
    EXPECT_EQ(script.message->attachmentNames, native.message->attachmentNames);
  }
  // Two engines that lose the same text would still agree, so the script engine's result is also
  // checked against known content. The last part must be there, not just the first ones.
  Outcome script = outcomeOf("jsc", bytesOf(parts(3000)), MailFormat::eml, "m.eml");
  EXPECT_THAT(script.message->text.value_or(""), HasSubstr("part 2999"));
  script = outcomeOf("jsc", bytesOf(anchorsBesidePlain(100000)), MailFormat::eml, "m.eml");
  EXPECT_THAT(script.message->text.value_or(""), HasSubstr(" (x) link"));
  script =
      outcomeOf("jsc", bytesOf(anchorsBesidePlain(100000, "> gap <a <A href=y <a>two <a>")), MailFormat::eml, "m.eml");
  // The first ">" closes a run without a target, so "gap" follows plainly. The second closes "<a
  // <A href=y <a", which does have one, though on a tag in capitals, and the target stands in
  // brackets before the link text.
  EXPECT_THAT(script.message->text.value_or(""), HasSubstr("gap (y) two"));
  script = outcomeOf("jsc", bytesOf(folded(50000)), MailFormat::eml, "m.eml");
  // Six characters for "folded" and three for each of 50,000 lines: 150,006.
  EXPECT_EQ(script.message->subject.size(), std::string("folded").size() + 50000 * 3);
}

TEST(HostileShapeTests, BothEnginesReadAToOfNinetyThousandAddressesAlike) {
  std::string text = "From: a@example.com\r\nSubject: many\r\nTo: ";
  // About 1.9 MB, under the header block's limit.
  for (int i = 0; i < 90000; ++i) text += (i ? ",\r\n P" : "P") + std::to_string(i) + " <" + std::to_string(i) + "@x.io>";
  text += "\r\n\r\nbody\r\n";
  Outcome script = outcomeOf("jsc", bytesOf(text), MailFormat::eml, "m.eml");
  Outcome native = outcomeOf("native", bytesOf(text), MailFormat::eml, "m.eml");
  ASSERT_TRUE(script.message) << script.failure;
  ASSERT_TRUE(native.message) << native.failure;
  // Asserted before the lists are compared and before back(), which needs a list that is not
  // empty.
  ASSERT_EQ(script.message->to.size(), 90000u);
  EXPECT_EQ(script.message->to, native.message->to);
  EXPECT_EQ(script.message->to.back().name, "P89999");
}

TEST(HostileShapeTests, BothEnginesDropASourceRouteAndKeepQuotedSpaces) {
  // The comma between the two relays belongs to the route and must not split the address, so To
  // has two entries, each keeping what follows the colon. In the From name the quotes sit in the
  // middle of the words: the marks go, and the spaces inside them stay, giving "First M. Last".
  const std::string text =
      "From: First\" M. \"Last <a@example.com>\r\nTo: <@relay1.example,@relay2.example:user@host.example>, "
      "Name <@r.example:u@h.example>\r\nSubject: routes\r\n\r\nbody\r\n";
  for (const std::string name : {"jsc", "native"}) {
    SCOPED_TRACE(name);
    Outcome outcome = outcomeOf(name, bytesOf(text), MailFormat::eml, "m.eml");
    ASSERT_TRUE(outcome.message) << outcome.failure;
    ASSERT_TRUE(outcome.message->from);
    EXPECT_EQ(outcome.message->from->name, "First M. Last");
    ASSERT_EQ(outcome.message->to.size(), 2u);
    EXPECT_EQ(outcome.message->to[0].email, "user@host.example");
    EXPECT_EQ(outcome.message->to[1].email, "u@h.example");
    EXPECT_EQ(outcome.message->to[1].name, "Name");
  }
}

// A subject of encoded words in a row, and a name of them in the From header.
std::string encodedWords(int subjectWords, int nameWords) {
  std::string text = "From: ";
  // Each word decodes to one "n", so the length of the name tells how many words were joined.
  for (int i = 0; i < nameWords; ++i) text += "=?utf-8?q?n?= ";
  text += "<a@example.com>\r\nSubject:";
  // Words alternate between "a" and "é"; the line break and space between two encoded words are
  // not part of the text, so three words give "aéa".
  for (int i = 0; i < subjectWords; ++i) text += "\r\n =?utf-8?b?" + std::string(i % 2 ? "w6k=" : "YQ==") + "?=";
  return text + " tail\r\n\r\nbody\r\n";
}

TEST(HostileShapeTests, EncodedWordsInARowStopAtTheCapWithANote) {
  struct Case {
    int subjectWords;
    int nameWords;
    std::vector<std::string> warnings;
  };
  const std::string note = " more encoded words are not listed: a header joins at most 250 in a row.";
  // A run of 250 passes without a note, and 251 leaves out one, which has its own singular
  // sentence. With 100,000 and 300 words the notes are 100,000 - 250 = 99,750 and 300 - 250 = 50,
  // the subject's first although From stands above it. When both headers leave out 50 the
  // sentences are equal, and one is expected.
  const std::vector<Case> cases{
      {250, 250, {}},
      {251, 0, {"1 more encoded word is not listed: a header joins at most 250 in a row."}},
      {100000, 300, {"99750" + note, "50" + note}},
      {300, 300, {"50" + note}},
  };
  for (const Case& c : cases) {
    for (const std::string name : {"jsc", "native"}) {
      SCOPED_TRACE(std::to_string(c.subjectWords) + " / " + name);
      Outcome outcome = outcomeOf(name, bytesOf(encodedWords(c.subjectWords, c.nameWords)), MailFormat::eml, "m.eml");
      ASSERT_TRUE(outcome.message) << outcome.failure;
      std::string subject;
      // The expected subject stops growing at 250 words, but " tail" is still required: plain text
      // after the words left out is kept.
      for (int i = 0; i < std::min(c.subjectWords, 250); ++i) subject += i % 2 ? "é" : "a";
      EXPECT_EQ(outcome.message->subject, subject + " tail");
      EXPECT_EQ(outcome.message->from->name.value_or(""),
                std::string(static_cast<std::size_t>(std::min(c.nameWords, 250)), 'n'));
      EXPECT_EQ(outcome.message->warnings, c.warnings);
    }
  }
}

TEST(HostileShapeTests, PastFiftyThousandPartsBothRefuseWithOneSentence) {
  std::string text = "Subject: parts\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n";
  // One more child part than the limit, so the message is past it whether or not the multipart
  // around them is counted. Unlike the cap on encoded words, this limit ends the parse: no partial
  // message comes back.
  for (int i = 0; i < 50001; ++i) text += "--b\r\n\r\nx\r\n";
  for (const std::string name : {"jsc", "native"}) {
    Outcome outcome = outcomeOf(name, bytesOf(text), MailFormat::eml, "m.eml");
    EXPECT_FALSE(outcome.message) << name;
    EXPECT_EQ(outcome.failure, "Maximum number of MIME parts (50000) exceeded") << name;
  }
}

// A compressed RTF body beside the message's own bodies: decompressed only when it can add one.
TEST(HostileShapeTests, ACompressedRtfBodyIsReadOnlyWhenItCanBeShown) {
  const Bytes bomb = test::compressedRtfRepeating(200000);
  const Bytes html = test::compressRtfLiterally(bytesOf("{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag <b>}hi{\\*\\htmltag </b>}}"));
  Bytes badMagic = html;
  // The magic stands at byte 8, after two four-byte sizes; changing one byte of it spoils the
  // header and leaves the data behind it as it was.
  badMagic[8] = 'X';
  struct Case {
    std::string name;
    bool text;
    bool html;
    Bytes rtf;
    std::optional<std::string> expectedHtml;
    bool warns;
  };
  // With both bodies present the RTF can add nothing, so the bomb gives no warning; a bad header
  // is still reported, so the header is looked at even then. Beside a plain body the RTF may
  // supply HTML: the bomb gives none, while the third case yields "<b>hi</b>".
  const std::vector<Case> cases{
      {"bomb beside both bodies", true, true, bomb, "<p>own</p>", false},
      {"bomb beside a plain body", true, false, bomb, std::nullopt, false},
      {"HTML beside a plain body", true, false, html, "<b>hi</b>", false},
      {"bad header beside both bodies", true, true, badMagic, "<p>own</p>", true},
  };
  for (const Case& c : cases) {
    test::MsgPart message;
    message.unicode(0x0037, "rtf");
    if (c.text) message.unicode(0x1000, "own text");
    if (c.html) message.binary(0x1013, bytesOf("<p>own</p>"));
    message.binary(0x1009, c.rtf);
    const Bytes file = test::buildMsg(message);
    for (const std::string name : {"jsc", "native"}) {
      SCOPED_TRACE(c.name + " / " + name);
      Outcome outcome = outcomeOf(name, file, MailFormat::msg, "m.msg");
      ASSERT_TRUE(outcome.message) << outcome.failure;
      // Each case sets a plain body, and the text of the RTF must not replace it.
      EXPECT_EQ(outcome.message->text, "own text");
      EXPECT_EQ(outcome.message->html, c.expectedHtml);
      EXPECT_EQ(!outcome.message->warnings.empty(), c.warns);
    }
  }
}

TEST(HostileShapeTests, ACompressedRtfBodyStopsAtTheCeilingInBothEngines) {
  test::MsgPart message;
  // In this format 17 bytes, a control byte and eight two-byte references, make at most 8 × 17 =
  // 136, so data can grow eightfold. Nine million bytes can thus reach 72,000,000, past the 64 MiB
  // (67,108,864) at which reading stops.
  message.unicode(0x0037, "bomb").binary(0x1009, test::compressedRtfRepeating(9'000'000));
  const Bytes file = test::buildMsg(message);
  Outcome script = outcomeOf("jsc", file, MailFormat::msg, "m.msg");
  Outcome native = outcomeOf("native", file, MailFormat::msg, "m.msg");
  ASSERT_TRUE(script.message) << script.failure;
  ASSERT_TRUE(native.message) << native.failure;
  EXPECT_EQ(script.message->text, native.message->text);
  // Reaching the ceiling is no refusal: the text read up to it is kept. The ceiling counts
  // decompressed RTF, markup included, so the text taken from it has to be shorter.
  EXPECT_FALSE(script.message->text.value_or("").empty());
  EXPECT_LT(script.message->text.value_or("").size(), std::size_t{64} << 20);
  EXPECT_EQ(script.message->warnings, native.message->warnings);
  const std::string cut =
      "compressed RTF body is longer than 64 MiB once decompressed; only its first 64 MiB were read";
  EXPECT_EQ(script.message->warnings, std::vector<std::string>{"msg-0: " + cut});
  // The same body in a winmail.dat, which only the script engine reads.
  test::TnefWriter tnef;
  test::MapiProperties properties;
  properties.unicode(0x0037, u"bomb");
  properties.binary(0x1009, test::compressedRtfRepeating(9'000'000));
  tnef.attribute(1, 0x00069003, properties.bytes());
  Outcome wrapped = outcomeOf("jsc", tnef.bytes(), MailFormat::tnef, "winmail.dat");
  ASSERT_TRUE(wrapped.message) << wrapped.failure;
  // The wrapped body is cut at the same place, so the text is equal; the warnings differ in the
  // prefix that names the source.
  EXPECT_EQ(wrapped.message->text, script.message->text);
  EXPECT_EQ(wrapped.message->warnings, std::vector<std::string>{"winmail.dat: " + cut});
}

// Bodies below the ceiling that declare far more than their bytes can make, and text runs
// through groups shown and hidden, with characters a \\u leaves to skip: both engines take out
// the same text, and say no cut.
TEST(HostileShapeTests, ACompressedRtfBodyStopsWhereItsBytesEndInBothEngines) {
  Bytes cut = test::compressedRtfRepeating(17 * 3001);
  // Takes ten bytes off the end. Of a full last group of 17 bytes, 7 remain, which is room for the
  // control byte and three two-byte references, so the data stops inside a group.
  cut.resize(cut.size() - 17 + 7);
  const std::vector<Bytes> bodies{
      test::compressedRtfRepeating(17 * 3000),
      cut,
      test::compressRtfLiterally(bytesOf("{\\rtf1\\ansi plain {\\*\\hidden not this} words\\uc3\\u8364 abcdef\\par\r\n"
                                         "{\\fonttbl nor this}and the rest}"),
                                 0xFFFFFFFF),
      test::compressRtfLiterally(bytesOf("{\\rtf1\\ansi\\fromhtml1 {\\*\\htmltag <p>}shown\\htmlrtf hidden\\htmlrtf0 "
                                         "\\uc2\\u8364 xyz{\\*\\htmltag </p>}}"),
                                 0xFFFFFFFF),
  };
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    SCOPED_TRACE(i);
    test::MsgPart message;
    message.unicode(0x0037, "rtf").binary(0x1009, bodies[i]);
    const Bytes file = test::buildMsg(message);
    Outcome script = outcomeOf("jsc", file, MailFormat::msg, "m.msg");
    Outcome native = outcomeOf("native", file, MailFormat::msg, "m.msg");
    ASSERT_TRUE(script.message) << script.failure;
    ASSERT_TRUE(native.message) << native.failure;
    EXPECT_FALSE(script.message->text.value_or("").empty());
    EXPECT_EQ(script.message->text, native.message->text);
    EXPECT_EQ(script.message->html, native.message->html);
    EXPECT_THAT(script.message->warnings, IsEmpty());
    EXPECT_THAT(native.message->warnings, IsEmpty());
  }
}

TEST(HostileShapeTests, AWinmailDatPastItsAttributeCapSaysWhatWasNotRead) {
  test::TnefWriter tnef;
  test::MapiProperties message;
  message.unicode(0x0037, u"many attributes");
  // The message's properties come first so that they fall within the cap and the message can still
  // be read.
  tnef.attribute(1, 0x00069003, message.bytes());
  // These use up the cap, since the message attribute has already taken one place. The attachment
  // after them is not reached, and the warning is what tells the reader that something was left
  // out.
  for (int i = 0; i < 1000000; ++i) tnef.attribute(1, 0x00018004, Bytes{});
  tnef.attribute(2, 0x00069002, Bytes(14, 0));
  tnef.attribute(2, 0x0006800F, bytesOf("MZ"));
  test::MapiProperties hidden;
  hidden.unicode(0x3707, u"hidden.exe");
  tnef.attribute(2, 0x00069005, hidden.bytes());
  Outcome outcome = outcomeOf("jsc", tnef.bytes(), MailFormat::tnef, "winmail.dat");
  ASSERT_TRUE(outcome.message) << outcome.failure;
  EXPECT_THAT(outcome.message->warnings,
              Contains(HasSubstr("only the first 1000000 attributes were read; the last ")));
}

TEST(HostileShapeTests, AWinmailDatRecipientTablePastItsCapSaysHowManyWereLeftOut) {
  struct Case {
    int rows;
    std::size_t read;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases{
      {10000, 10000, {}},
      {10250, 10000, {"winmail.dat: only the first 10000 of 10250 recipients were read; the last 250 were left out."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    test::TnefWriter tnef;
    test::MapiProperties message;
    message.unicode(0x0037, u"many recipients");
    tnef.attribute(1, 0x00069003, message.bytes());
    std::vector<test::MapiProperties> rows(static_cast<std::size_t>(c.rows));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // No property here says which kind of recipient a row is, and the test counts the rows read
      // under To. Each address is different, so no two rows are alike.
      rows[i].unicode(0x3001, u"R");
      rows[i].unicode(0x3003, utf8ToUtf16("r" + std::to_string(i) + "@example.com"));
      rows[i].unicode(0x3002, u"SMTP");
    }
    tnef.attribute(1, 0x00069004, test::MapiProperties::table(rows));
    Outcome outcome = outcomeOf("jsc", tnef.bytes(), MailFormat::tnef, "winmail.dat");
    ASSERT_TRUE(outcome.message) << outcome.failure;
    EXPECT_EQ(outcome.message->to.size(), c.read);
    EXPECT_EQ(outcome.message->warnings, c.warnings);
  }
}

TEST(HostileShapeTests, OutlookTransportHeadersPastTheirCapSayHowManyLinesWereLeftOut) {
  std::string block;
  // Each header takes one line, so 10,005 lines less the 10,000 read leaves 5, and the evidence
  // holds 10,000 headers.
  for (int i = 0; i < 10005; ++i) block += "Received: from hop" + std::to_string(i) + ".example\r\n";
  test::MsgPart message;
  message.unicode(0x0037, "many hops").unicode(0x1000, "body").unicode(0x007D, block);
  Outcome outcome = outcomeOf("jsc", test::buildMsg(message), MailFormat::msg, "m.msg");
  ASSERT_TRUE(outcome.message) << outcome.failure;
  EXPECT_THAT(outcome.message->warnings,
              Contains("The header block has 10005 lines; only the first 10000 were read, the last 5 were left out."));
  ASSERT_TRUE(outcome.message->evidence);
  EXPECT_EQ(outcome.message->evidence->headers.size(), 10000u);
}

// A chain of forwarded messages, each the whole body of the one around it.
std::string forwardedChain(int depth) {
  std::string text = "Subject: level " + std::to_string(depth) + "\r\nContent-Type: text/plain\r\n\r\ninnermost\r\n";
  // Wraps from the inside out: the text so far becomes the body of the next outer message. A depth
  // of 2 gives level 0 around level 1 around level 2, so depth counts the message/rfc822 parts.
  for (int level = depth - 1; level >= 0; --level)
    text = "Subject: level " + std::to_string(level) + "\r\nContent-Type: message/rfc822\r\n\r\n" + text;
  return text;
}

TEST(HostileShapeTests, NestedMessagesAreCutAtOneDepthWithOneWarningInBothEngines) {
  const std::string cut = "message/rfc822 parts nested deeper than 32; the innermost is listed as an attachment.";
  struct Case {
    int depth;
    std::vector<std::string> warnings;
    std::vector<std::string> attachmentNames;
  };
  // At 32 the innermost message is still read; with 33 or more, the message at level 33 is not
  // opened and is listed as attachment-1. The chain of 10,000 gives the same single warning, not
  // one for each level below the cut.
  const std::vector<Case> cases{{32, {}, {}}, {33, {cut}, {"attachment-1"}}, {10000, {cut}, {"attachment-1"}}};
  for (const Case& c : cases) {
    Outcome script = outcomeOf("jsc", bytesOf(forwardedChain(c.depth)), MailFormat::eml, "m.eml");
    Outcome native = outcomeOf("native", bytesOf(forwardedChain(c.depth)), MailFormat::eml, "m.eml");
    SCOPED_TRACE(c.depth);
    ASSERT_TRUE(script.message) << script.failure;
    ASSERT_TRUE(native.message) << native.failure;
    EXPECT_EQ(script.message->warnings, c.warnings);
    EXPECT_EQ(native.message->warnings, c.warnings);
    EXPECT_EQ(script.message->attachmentNames, c.attachmentNames);
    EXPECT_EQ(native.message->attachmentNames, c.attachmentNames);
    EXPECT_EQ(script.message->text, native.message->text);
    // Level 32 is the deepest one opened in all three cases, so its subject must show up in the
    // text.
    EXPECT_THAT(script.message->text.value_or(""), HasSubstr("Subject: level 32"));
  }
  // Cut parts in two branches, below a forwarded message whose date cannot be read: each
  // cut said, in the order the parts come, before the date.
  std::string branches = "Content-Type: multipart/mixed; boundary=z\r\n\r\n";
  for (int i = 0; i < 2; ++i) branches += "--z\r\nContent-Type: message/rfc822\r\n\r\nSubject: deep\r\n\r\nbody\r\n";
  branches += "--z--\r\n";
  // Thirty-two wraps put the multipart at the deepest level still read, so both messages in it
  // fall one level past the limit. Levels 1 to 31 each have an unreadable date, yet the sentence
  // about it is expected once, while the cut is said for each branch.
  for (int level = 31; level >= 0; --level)
    branches = "Subject: level " + std::to_string(level) + "\r\nDate: someday\r\nContent-Type: message/rfc822\r\n\r\n" +
               branches;
  Outcome script = outcomeOf("jsc", bytesOf(branches), MailFormat::eml, "m.eml");
  Outcome native = outcomeOf("native", bytesOf(branches), MailFormat::eml, "m.eml");
  ASSERT_TRUE(script.message) << script.failure;
  ASSERT_TRUE(native.message) << native.failure;
  const std::vector<std::string> expected{
      cut, cut, "A forwarded or attached message has a date that could not be read; it is shown as written."};
  EXPECT_EQ(script.message->warnings, expected);
  EXPECT_EQ(native.message->warnings, expected);
}

// A digest of entries whose dates name no zone, or forwarded messages side by side that are
// only an HTML body each.
std::string manyMessages(bool digest, int count) {
  std::string text = "From: a@example.com\r\nSubject: many\r\nContent-Type: multipart/" +
                     std::string(digest ? "digest" : "mixed") + "; boundary=b\r\n\r\n";
  for (int i = 0; i < count; ++i) {
    // Entries of a digest need no Content-Type, as message/rfc822 is the default type for parts of
    // multipart/digest; in multipart/mixed it has to be written out.
    const std::string n = std::to_string(i);
    text += digest ? "--b\r\n\r\nFrom: e" + n + "@x.io\r\nDate: Mon, 1 Jan 2024 10:00:00\r\nSubject: entry " + n +
                         "\r\n\r\nentry " + n + "\r\n"
                   : "--b\r\nContent-Type: message/rfc822\r\n\r\nSubject: f" + n +
                         "\r\nContent-Type: text/html\r\n\r\n<p>forwarded <b>" + n + "</b></p>\r\n";
  }
  return text + "--b--\r\n";
}

TEST(HostileShapeTests, NestedMessagesPastTheirCountAreListedWithOneWarningInBothEngines) {
  struct Case {
    bool digest;
    int count;
    std::size_t listed;
  };
  // The cap is 1000: 1004 entries leave 4 listed as attachments and 1002 forwards leave 2, while
  // exactly 1000 leave none.
  const std::vector<Case> cases{{true, 1000, 0}, {true, 1004, 4}, {false, 1000, 0}, {false, 1002, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE((c.digest ? "digest of " : "forwards: ") + std::to_string(c.count));
    const std::string text = manyMessages(c.digest, c.count);
    Outcome script = outcomeOf("jsc", bytesOf(text), MailFormat::eml, "m.eml");
    Outcome native = outcomeOf("native", bytesOf(text), MailFormat::eml, "m.eml");
    ASSERT_TRUE(script.message) << script.failure;
    ASSERT_TRUE(native.message) << native.failure;
    const std::string cap = "The message has " + std::to_string(c.count) + " message/rfc822 parts; only the first 1000 "
                            "were read, the last " + std::to_string(c.listed) + " are listed as attachments.";
    if (c.listed) {
      EXPECT_THAT(native.message->warnings, Contains(cap));
    } else {
      EXPECT_THAT(native.message->warnings, ::testing::Not(Contains(HasSubstr("message/rfc822 parts;"))));
    }
    EXPECT_EQ(script.message->warnings, native.message->warnings);
    EXPECT_EQ(native.message->attachmentNames.size(), c.listed);
    EXPECT_EQ(script.message->attachmentNames, native.message->attachmentNames);
    EXPECT_EQ(script.message->text, native.message->text);
    EXPECT_EQ(script.message->html, native.message->html);
    const std::string body = native.message->text.value_or("") + native.message->html.value_or("");
    // Numbering starts at 0, so 999 is the thousandth and last message read, and 1000 is the first
    // that must be absent from the body.
    EXPECT_THAT(body, HasSubstr(c.digest ? "entry 999" : "forwarded <b>999</b>"));
    EXPECT_THAT(body, ::testing::Not(HasSubstr(c.digest ? "entry 1000" : "forwarded <b>1000</b>")));
  }
  // Counted at every level: a forwarded message's own forwarded messages count too.
  std::string inner = manyMessages(false, 600);
  std::string outer = "Subject: outer\r\nContent-Type: multipart/mixed; boundary=o\r\n\r\n--o\r\n"
                      "Content-Type: message/rfc822\r\n\r\n" + inner + "\r\n";
  for (int i = 0; i < 600; ++i) outer += "--o\r\nContent-Type: message/rfc822\r\n\r\nSubject: g\r\n\r\nbody\r\n";
  outer += "--o--\r\n";
  for (const std::string name : {"jsc", "native"}) {
    SCOPED_TRACE(name);
    Outcome outcome = outcomeOf(name, bytesOf(outer), MailFormat::eml, "m.eml");
    ASSERT_TRUE(outcome.message) << outcome.failure;
    EXPECT_THAT(outcome.message->warnings, Contains("The message has 1201 message/rfc822 parts; only the first 1000 "
                                                    "were read, the last 201 are listed as attachments."));
    EXPECT_EQ(outcome.message->attachmentNames.size(), 201u);
  }
}

TEST(HostileShapeTests, EmbeddedOutlookMessagesAreCutAtOneDepthWithOneWarningInBothEngines) {
  test::MsgPart message;
  message.unicode(0x0037, "level 20").unicode(0x1000, "innermost");
  // Built from the inside out: each turn moves the message so far into an attachment of a new one,
  // then puts that in its place. Twenty embedded levels go past the limit of 16, and one warning
  // stands for all that lies below it.
  for (int level = 19; level >= 0; --level) {
    test::MsgPart outer;
    outer.unicode(0x0037, "level " + std::to_string(level)).unicode(0x1000, "body");
    outer.attachments.push_back(test::MsgPart().embed(std::move(message)));
    message = std::move(outer);
  }
  const Bytes file = test::buildMsg(message);
  Outcome script = outcomeOf("jsc", file, MailFormat::msg, "m.msg");
  Outcome native = outcomeOf("native", file, MailFormat::msg, "m.msg");
  ASSERT_TRUE(script.message) << script.failure;
  ASSERT_TRUE(native.message) << native.failure;
  ASSERT_EQ(script.message->warnings.size(), 1u);
  EXPECT_THAT(script.message->warnings[0], HasSubstr(": embedded messages nested deeper than 16; not recursing"));
  EXPECT_EQ(script.message->warnings, native.message->warnings);
  EXPECT_EQ(script.message->attachmentNames, native.message->attachmentNames);
}

// A winmail.dat whose one attachment is an embedded message holding the next, `depth` deep.
Bytes nestedWinmail(int depth) {
  Bytes inner;
  // Starts at the deepest level, so inner holds the finished file of level + 1 when the next one
  // out embeds it. The deepest has no embedded message.
  for (int level = depth; level >= 0; --level) {
    test::TnefWriter tnef;
    test::MapiProperties message;
    message.unicode(0x0037, u"level " + utf8ToUtf16(std::to_string(level)));
    tnef.attribute(1, 0x00069003, message.bytes());
    // Attributes of level 2 belong to an attachment, and 0x00069002 opens one. A second such
    // attribute below starts the embedded message's attachment, so the file and the message stay
    // apart.
    tnef.attribute(2, 0x00069002, Bytes(14, 0));
    tnef.attribute(2, 0x0006800F, bytesOf("file " + std::to_string(level)));
    test::MapiProperties file;
    file.unicode(0x3707, u"file-" + utf8ToUtf16(std::to_string(level)) + u".txt");
    tnef.attribute(2, 0x00069005, file.bytes());
    if (level < depth) {
      tnef.attribute(2, 0x00069002, Bytes(14, 0));
      test::MapiProperties embedded;
      embedded.integer(0x3705, 5);
      // The interface id before the message's own TNEF; sized once, as g++ 12 takes growing
      // past the sixteen bytes for a read past them (array-bounds).
      Bytes object;
      object.reserve(16 + inner.size());
      object.resize(16);
      object.insert(object.end(), inner.begin(), inner.end());
      embedded.binary(0x3701, object);
      tnef.attribute(2, 0x00069005, embedded.bytes());
    }
    inner = tnef.bytes();
  }
  return inner;
}

TEST(HostileShapeTests, NestedWinmailDatFilesAreListedToOneDepthAndTheCutIsSaid) {
  // Each embedded message is named after its subject, as an unnamed one of an Outlook file is.
  const std::string cut = "level 17.tnef: winmail.dat attachments nested deeper than 16; not expanded.";
  for (int depth : {3, 16, 17, 200}) {
    SCOPED_TRACE(depth);
    Outcome outcome = outcomeOf("jsc", nestedWinmail(depth), MailFormat::tnef, "winmail.dat");
    ASSERT_TRUE(outcome.message) << outcome.failure;
    EXPECT_EQ(outcome.message->subject, "level 0");
    std::vector<std::string> expected;
    // Names come depth first: a depth of 3 gives file-0.txt, level 1.tnef, file-1.txt, level
    // 2.tnef, file-2.txt, level 3.tnef, file-3.txt. From a depth of 17 the loop ends with level
    // 17.tnef, which is listed without its own file because it is not expanded.
    for (int level = 0; level <= std::min(depth, 16); ++level) {
      expected.push_back("file-" + std::to_string(level) + ".txt");
      if (level < depth) expected.push_back("level " + std::to_string(level + 1) + ".tnef");
    }
    EXPECT_EQ(outcome.message->attachmentNames, expected);
    EXPECT_EQ(outcome.message->warnings, depth > 16 ? std::vector<std::string>{cut} : std::vector<std::string>{});
  }
  // The same files when the winmail.dat is a part of an Internet message, one level down.
  const std::string eml =
      "Subject: with winmail\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
      "Content-Type: application/ms-tnef; name=winmail.dat\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
      test::base64(nestedWinmail(200)) + "\r\n--b--\r\n";
  Outcome outcome = outcomeOf("jsc", bytesOf(eml), MailFormat::eml, "m.eml");
  ASSERT_TRUE(outcome.message) << outcome.failure;
  // The winmail.dat part takes up one level itself, so levels 0 to 15 are expanded and level 16 is
  // not. Each of the sixteen gives its file and the next message, 32 names, and the part itself is
  // one more.
  EXPECT_EQ(outcome.message->attachmentNames.size(), 1u + 2 * 16);
  EXPECT_EQ(outcome.message->warnings,
            std::vector<std::string>{"level 16.tnef: winmail.dat attachments nested deeper than 16; not expanded."});
}

TEST(HostileShapeTests, AWinmailDatValueWhoseLengthLiesKeepsTheBytesTheFileHolds) {
  const Bytes data(800, 'x');
  // Opens an attachment and names it, leaving the data to the caller, so that the data attribute
  // can be the last one in the file.
  auto attachment = [&](test::TnefWriter& tnef) {
    tnef.attribute(2, 0x00069002, Bytes(14, 0));
    test::MapiProperties name;
    name.unicode(0x3707, u"report.bin");
    tnef.attribute(2, 0x00069005, name.bytes());
  };
  auto withSubject = [] {
    test::TnefWriter tnef;
    test::MapiProperties message;
    message.unicode(0x0037, u"lengths");
    tnef.attribute(1, 0x00069003, message.bytes());
    return tnef;
  };
  // The last attribute, the attachment's data, claims 100,000 bytes of which 800 are there.
  test::TnefWriter lastAttribute = withSubject();
  attachment(lastAttribute);
  lastAttribute.attribute(2, 0x0006800F, data);
  Bytes attributeLies = lastAttribute.bytes();
  // Counts back from the end of the file: two bytes of checksum, 800 of data, then the four bytes
  // of the length.
  const std::size_t lengthAt = attributeLies.size() - 2 - data.size() - 4;
  // The length is little-endian, so A0 86 01 reads 0x000186A0 = 100,000. The fourth byte needs no
  // change, as it is zero for 800 already.
  attributeLies[lengthAt] = 0xA0, attributeLies[lengthAt + 1] = 0x86, attributeLies[lengthAt + 2] = 0x01;
  attributeLies.resize(attributeLies.size() - 2);  // no checksum after bytes that run to the end
  // The data as a property of the attachment's block, claiming more than its block holds.
  test::TnefWriter inBlock = withSubject();
  inBlock.attribute(2, 0x00069002, Bytes(14, 0));
  test::MapiProperties properties;
  properties.unicode(0x3707, u"report.bin");
  properties.binary(0x3701, data);
  Bytes block = properties.bytes();
  // The value ends the block, and 800 is a multiple of four, so no padding follows it; the four
  // bytes before it are its length. The block is altered before it is wrapped, so the attribute
  // around it still has a true length.
  const std::size_t valueLengthAt = block.size() - data.size() - 4;
  block[valueLengthAt] = 0xA0, block[valueLengthAt + 1] = 0x86, block[valueLengthAt + 2] = 0x01;
  inBlock.attribute(2, 0x00069005, block);

  const std::vector<std::pair<Bytes, std::string>> cases{
      {attributeLies, "winmail.dat: an attribute claims 100000 bytes but the file holds 800 of them; those were read."},
      {inBlock.bytes(),
       "winmail.dat: a property claims 100000 bytes but its block holds 800 of them; those were read."},
  };
  for (const auto& [file, warning] : cases) {
    SCOPED_TRACE(warning);
    Outcome outcome = outcomeOf("jsc", file, MailFormat::tnef, "winmail.dat");
    ASSERT_TRUE(outcome.message) << outcome.failure;
    EXPECT_EQ(outcome.message->attachmentNames, std::vector<std::string>{"report.bin"});
    ASSERT_TRUE(outcome.message->evidence);
    ASSERT_EQ(outcome.message->evidence->attachments.size(), 1u);
    // Neither padded to the claimed 100,000 bytes nor dropped: the content is exactly the 800 that
    // are there.
    EXPECT_EQ(outcome.message->evidence->attachments[0].content, data);
    EXPECT_EQ(outcome.message->warnings, std::vector<std::string>{warning});
  }
}

}  // namespace
}  // namespace letterwise
