/*
 * Checks how the beginning of a message becomes one short line of preview text. headerEnd finds
 * where the body starts, crudeText strips HTML, line tidies and shortens the words, and text takes
 * a raw message to such a line. A result with no visible words is nullopt, not an empty string.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Mailbox/PreviewText.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"

namespace letterwise {
namespace {

ByteView bytesOf(std::string_view text) { return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}; }

TEST(PreviewTextTests, HeaderEndFindsTheEmptyLine) {
  using PreviewText::headerEnd;
  EXPECT_EQ(headerEnd(bytesOf("\nbody"), 0), 1u);
  EXPECT_EQ(headerEnd(bytesOf("\r\nbody"), 0), 2u);
  EXPECT_EQ(headerEnd(bytesOf("A: 1\r\nB: 2\r\n\r\nbody"), 0), 14u);
  EXPECT_EQ(headerEnd(bytesOf("A: 1\nB: 2\n\nbody"), 0), 11u);
  // The search starts at offset 2, yet the result counts from the start of the text: 2 + 5 + 1 =
  // 8.
  EXPECT_EQ(headerEnd(bytesOf("X\nA: 1\n\n"), 2), 8u);
  // A line holding a space is not empty, so it doesn't end the headers.
  EXPECT_EQ(headerEnd(bytesOf("A: 1\nB: 2\n \n"), 0), std::nullopt);
  EXPECT_EQ(headerEnd(bytesOf("A: 1\r\nB: 2"), 0), std::nullopt);
  EXPECT_EQ(headerEnd(bytesOf("A\n\n"), 3), std::nullopt);
}

TEST(PreviewTextTests, CrudeTextKeepsWordsAndDropsInvisibleParts) {
  // Inline tags such as b and a vanish without a gap, so the split word joins up again, while a
  // paragraph leaves a space.
  EXPECT_EQ(PreviewText::crudeText("<html><head><title>T</title><style>p{}</style></head><!-- c -->"
                                   "<p>Sp<b>lit</b> <a href=\"x\">wo</a>rd &amp; more</p>"),
            "    Split word & more ");
  // A script that is never closed swallows the rest, as happens when the beginning of a message is
  // cut off inside one.
  EXPECT_EQ(PreviewText::crudeText("<p>Before</p><SCRIPT>alert(1); more"), " Before  ");
  EXPECT_EQ(PreviewText::crudeText("a<!-- never closed"), "a ");
  EXPECT_EQ(PreviewText::crudeText("x < y"), "x < y");
}

TEST(PreviewTextTests, LineDropsPlaceholdersLinksAndInvisibleSpaces) {
  const auto limits = MailboxLimits::standard();
  EXPECT_EQ(PreviewText::line("[image: a.png] Hello <https://x.y/>", limits), "Hello");
  EXPECT_EQ(PreviewText::line("[CID:part1@x] Hi <MAILTO:a@b.c> there", limits), "Hi there");
  EXPECT_EQ(PreviewText::line("\u00A0\u200B\uFEFF \u00A0", limits), std::nullopt);
  EXPECT_EQ(PreviewText::line("", limits), std::nullopt);
  EXPECT_EQ(PreviewText::line("one\r\n\ttwo\n\nthree", limits), "one two three");
}

TEST(PreviewTextTests, TextOfAMessageBeginningUsesPlainTextThenHTML) {
  const auto limits = MailboxLimits::standard();
  EXPECT_EQ(PreviewText::text(bytesOf("Subject: x\r\n\r\nFirst line\r\nsecond"), limits), "First line second");
  EXPECT_EQ(PreviewText::text(bytesOf("Content-Type: text/html\n\n<p>Hi <b>th</b>ere</p><script>x"), limits),
            "Hi there");
  EXPECT_EQ(PreviewText::text(bytesOf("Subject: x\n\n"), limits), std::nullopt);
}

TEST(PreviewTextTests, LineKeepsAtMostThePreviewCharacters) {
  std::string body;
  for (int i = 0; i < 100; ++i) body += "abcd ";
  auto line = PreviewText::line(body, MailboxLimits::standard());
  ASSERT_TRUE(line);
  // The 200th character is the space after the 40th "abcd", so a trimmed line may be shorter than
  // the limit; the unbroken text below reaches it exactly.
  EXPECT_LE(unicode::graphemeCount(*line), 200u);
  EXPECT_NE(line->front(), ' ');
  EXPECT_NE(line->back(), ' ');
  EXPECT_EQ(unicode::graphemeCount(*PreviewText::previewLine(std::string(500, 'x'))), 240u);
  EXPECT_EQ(unicode::graphemeCount(*PreviewText::line(std::string(500, 'x'), MailboxLimits::standard())), 200u);
}

}  // namespace
}  // namespace letterwise
