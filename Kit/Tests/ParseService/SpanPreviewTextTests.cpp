/*
 * Checks the preview line made from a span of a message file: where the body begins, where the
 * message ends, and which inputs give no line. Most tests go through lineOf, which puts the
 * contents in an open file and asks for the line of one span of it. An input without a usable
 * header block or of another format gives nullopt, while a span that cannot be read throws.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/ParseService/SpanPreviewText.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"
#include "OpenFiles.hpp"
#include "Support/MsgBuilder.hpp"

namespace letterwise {
namespace {

std::optional<std::string> lineOf(std::string_view contents, bool isMbox, std::optional<std::int64_t> offset = {},
                                  std::optional<std::int64_t> length = {}) {
  // Must outlive the call to make, which reads through its descriptors. The contents are its first
  // file, hence index 0 in the span.
  test::OpenFiles files;
  files.add(contents);
  PreviewItem item{ByteSpan{0, offset.value_or(0), length}, isMbox};
  return PreviewText::make(item, files.descriptors(), MailboxLimits::standard()).line;
}

TEST(SpanPreviewTextTests, LinesComeFromTheBodyAfterTheHeaderBlock) {
  struct Case {
    std::string_view name;
    std::string contents;
    bool isMbox;
    std::optional<std::string> line;
  };
  const std::string longHeader = "X-Long: " + std::string(5000, 'a') + "\r\n";
  // A header block that never ends, or runs to 70000 bytes in a message file or 67000 in a
  // mailbox, gives no line instead of header text. In the .emlx case the 40 declared bytes are 25
  // of headers and blank line plus "Inside message" and its newline, so "Afterwards" is left out.
  const Case cases[] = {
      {"message file", "Subject: Hi\r\nFrom: a@b.c\r\n\r\nHello   there\r\n", false, "Hello there"},
      {"mbox message", "From a@b.c Mon Jan  1 00:00:00 2024\nSubject: Hi\n\n>From the start\nmore\n", true,
       "From the start more"},
      {"header over several chunks", "Subject: x\r\n" + longHeader + longHeader + "\r\nAfter chunks\r\n", false,
       "After chunks"},
      {"emlx count line is no header field", "40\nSubject: Hi\nFrom: a@b.c\n\nInside message\nAfterwards", false,
       "Inside message"},
      {"header block without end", "Subject: Hi\r\nFrom: a@b.c\r\n", false, std::nullopt},
      {"empty span", "", false, std::nullopt},
      {"header longer than its limit", "Subject: x\r\n" + std::string(70000, 'y') + "\r\n\r\nBody\r\n", false,
       std::nullopt},
      {"mbox header longer than its limit", "From x\nSubject: x\n" + std::string(67000, 'y') + "\n\nBody\n", true,
       std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(lineOf(c.contents, c.isMbox), c.line) << c.name;
}

TEST(SpanPreviewTextTests, TheMessageEndsWhereItsSpanOrDeclaredLengthEnds) {
  // The .emlx declares 36 bytes: "Later words" lies past them and never reaches the line.
  const std::string emlx = "36\nSubject: Hi\nFrom: a@b.c\n\nShown text Later words\n";
  // Headers and blank line take 25 of the 36 bytes and "Shown text " the other 11, so the space
  // before the cut is dropped from the line.
  EXPECT_EQ(lineOf(emlx, false), "Shown text");

  const std::string mbox = "From a\nSubject: 1\n\nFirst body\nFrom b\nSubject: 2\n\nSecond body\n";
  // The second message starts at byte 30. Used as a length it ends the first span just before that
  // separator; used as an offset, with no length, it runs to the end of the file.
  const auto second = static_cast<std::int64_t>(mbox.find("From b"));
  EXPECT_EQ(lineOf(mbox, true, 0, second), "First body");
  EXPECT_EQ(lineOf(mbox, true, second), "Second body");
}

TEST(SpanPreviewTextTests, OutlookAndTnefFilesGiveNoLine) {
  test::MsgPart message;
  message.unicode(0x0037, "Subject").unicode(0x1000, "Body text");
  Bytes msg = test::buildMsg(message);
  EXPECT_EQ(lineOf(std::string(msg.begin(), msg.end()), false), std::nullopt);
  // The explicit length of 6 keeps the final zero byte, at which a plain C string would stop.
  EXPECT_EQ(lineOf(std::string("\x78\x9F\x3E\x22\x01\x00", 6) + std::string(600, '\0'), false), std::nullopt);
}

TEST(SpanPreviewTextTests, SpansThatCannotBeReadFail) {
  test::OpenFiles files;
  files.add("Subject: x\n\nbody\n");
  // The file holds 17 bytes, so offset 40 lies past its end; the next item names index 1 where
  // just index 0 exists.
  PreviewItem past{ByteSpan{0, 40, std::nullopt}, false};
  EXPECT_THROW(PreviewText::make(past, files.descriptors(), MailboxLimits::standard()), MessageProblem);
  PreviewItem missing{ByteSpan{1, 0, std::nullopt}, false};
  EXPECT_THROW(PreviewText::make(missing, files.descriptors(), MailboxLimits::standard()), MessageProblem);
}

}  // namespace
}  // namespace letterwise
