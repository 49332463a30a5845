/*
 * Checks how terminalText writes a StyledText as terminal output. Its second argument turns escape
 * sequences on, and the optional third is a width that cuts only paragraphs whose style asks for
 * clipping. Pictures come out as words with or without escapes.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Platform/ImageCodec.hpp"
#include "LetterwiseKit/Render/TerminalText.hpp"

namespace letterwise {
namespace {

TEST(TerminalTextTests, StylesBecomeEscapesOnlyWhenAsked) {
  StyledText text("plain ", {{TextKey::font, Font::system(13)}});
  text.append("bold", {{TextKey::font, Font::system(13, FontWeight::bold)}});
  text.append(" ", {});
  text.append("link\nnext", {{TextKey::font, Font::system(13).withItalic()},
                             {TextKey::underline, LineStyle::single},
                             {TextKey::foregroundColor, Color{ColorToken::link}}});
  text.append("!",
              {{TextKey::foregroundColor, Color{ColorToken::runsCode}}, {TextKey::strikethrough, LineStyle::single}});

  EXPECT_EQ(terminalText(text, false), "plain bold link\nnext!");
  // The codes are 1 bold, 3 italic, 4 underline, 9 strikethrough, 34 blue and 31 red. A style that
  // spans a line feed is reset before it and opened again after it, so no style runs across the
  // line end.
  EXPECT_EQ(terminalText(text, true),
            "plain \x1b[1mbold\x1b[0m \x1b[3;4;34mlink\x1b[0m\n\x1b[3;4;34mnext\x1b[0m\x1b[9;31m!\x1b[0m");
}

TEST(TerminalTextTests, ClippedParagraphsAreCutAtTheWidth) {
  ParagraphStyle clip;
  clip.lineBreakMode = LineBreakMode::clipping;
  StyledText text("a long line that wraps\n", {});
  text.append("\u2500\u2500\u2500\u2500\u2500\n", {{TextKey::paragraphStyle, clip}});
  text.append("\U0001F600\U0001F600\U0001F600", {{TextKey::paragraphStyle, clip}});
  // The first line is longer than 3 but has no clipping style, so it stays whole. Each emoji is
  // two UTF-16 units and still counts as one here: three fit a width of 3, two a width of 2.
  EXPECT_EQ(terminalText(text, false, 3), "a long line that wraps\n\u2500\u2500\u2500\n\U0001F600\U0001F600\U0001F600");
  EXPECT_EQ(terminalText(text, true, 2), "a long line that wraps\n\u2500\u2500\n\U0001F600\U0001F600");
  EXPECT_EQ(terminalText(text, false), text.plainText());
}

TEST(TerminalTextTests, PicturesAreNamedInWords) {
  StyledText text("Logo: ", {});
  // The tooltip supplies the name in the brackets; the second picture has none and becomes just
  // "[image]".
  text.append(StyledText::picture(Picture{Bitmap::filled(2, 2, 0xff000000), 20, 20},
                                  {{TextKey::toolTip, std::string("Example Bank")}}));
  text.append(" then ", {});
  text.append(StyledText::picture(Picture{Bitmap::filled(2, 2, 0xff000000), 20, 20}, {}));
  text.append("\n", {});
  EXPECT_EQ(terminalText(text, false), "Logo: [image: Example Bank] then [image]\n");
  // U+FFFC holds a picture's place inside the styled text and must not reach the terminal.
  EXPECT_EQ(terminalText(text, true).find("\uFFFC"), std::string::npos);
}

}  // namespace
}  // namespace letterwise
