// The flood shapes of hostile Internet messages (bare line feeds, thousands of parts, one
// header folded over endless lines, anchors sharing one ">"), compressed-RTF bombs and an
// overlong winmail.dat, through both engines at test size: the engines read them alike,
// refuse them with the same sentence, and a limit that is reached says what was not read.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Engines/Engines.hpp"
#include "Support/CompressedRtfWriter.hpp"
#include "Support/MsgBuilder.hpp"
#include "Support/TestPaths.hpp"
#include "Support/TnefWriter.hpp"

namespace letterwise {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using test::bytesOf;

MessageParsing& engine(const std::string& name) {
  static auto script = Engines::make("jsc");
  static auto native = Engines::make("native");
  return name == "jsc" ? *script : *native;
}

// The parsed message, or the sentence of the failure.
struct Outcome {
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
  for (int i = 0; i < count; ++i) text += "--b\r\nContent-Type: text/plain\r\n\r\npart " + std::to_string(i) + "\r\n";
  return text + "--b--\r\n";
}

std::string folded(int lines) {
  std::string text = "From: a@example.com\r\nSubject: folded";
  for (int i = 0; i < lines; ++i) text += "\r\n w" + std::to_string(i % 10);
  return text + "\r\n\r\nbody\r\n";
}

// Made into the plain text beside the plain part, where every "<a" shares the one ">".
std::string anchorsBesidePlain(int count) {
  std::string text =
      "Subject: anchors\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/html\r\n\r\n";
  for (int i = 0; i < count; ++i) text += "<a ";
  return text + "href=x>link\r\n--b\r\nContent-Type: text/plain\r\n\r\nplain\r\n--b--\r\n";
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
  Outcome script = outcomeOf("jsc", bytesOf(parts(3000)), MailFormat::eml, "m.eml");
  EXPECT_THAT(script.message->text.value_or(""), HasSubstr("part 2999"));
  script = outcomeOf("jsc", bytesOf(anchorsBesidePlain(100000)), MailFormat::eml, "m.eml");
  EXPECT_THAT(script.message->text.value_or(""), HasSubstr(" (x) link"));
  script = outcomeOf("jsc", bytesOf(folded(50000)), MailFormat::eml, "m.eml");
  EXPECT_EQ(script.message->subject.size(), std::string("folded").size() + 50000 * 3);
}

// A subject of encoded words in a row, and a name of them in the From header.
std::string encodedWords(int subjectWords, int nameWords) {
  std::string text = "From: ";
  for (int i = 0; i < nameWords; ++i) text += "=?utf-8?q?n?= ";
  text += "<a@example.com>\r\nSubject:";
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
  badMagic[8] = 'X';
  struct Case {
    std::string name;
    bool text;
    bool html;
    Bytes rtf;
    std::optional<std::string> expectedHtml;
    bool warns;
  };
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
      EXPECT_EQ(outcome.message->text, "own text");
      EXPECT_EQ(outcome.message->html, c.expectedHtml);
      EXPECT_EQ(!outcome.message->warnings.empty(), c.warns);
    }
  }
}

TEST(HostileShapeTests, ACompressedRtfBodyStopsAtTheCeilingInBothEngines) {
  test::MsgPart message;
  message.unicode(0x0037, "bomb").binary(0x1009, test::compressedRtfRepeating(9'000'000));
  const Bytes file = test::buildMsg(message);
  Outcome script = outcomeOf("jsc", file, MailFormat::msg, "m.msg");
  Outcome native = outcomeOf("native", file, MailFormat::msg, "m.msg");
  ASSERT_TRUE(script.message) << script.failure;
  ASSERT_TRUE(native.message) << native.failure;
  EXPECT_EQ(script.message->text, native.message->text);
  EXPECT_FALSE(script.message->text.value_or("").empty());
  EXPECT_LT(script.message->text.value_or("").size(), std::size_t{64} << 20);
}

TEST(HostileShapeTests, AWinmailDatPastItsAttributeCapSaysWhatWasNotRead) {
  test::TnefWriter tnef;
  test::MapiProperties message;
  message.unicode(0x0037, u"many attributes");
  tnef.attribute(1, 0x00069003, message.bytes());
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

}  // namespace
}  // namespace letterwise
