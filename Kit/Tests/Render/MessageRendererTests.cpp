/*
 * Checks how a message becomes styled text: single header lines, addresses, the choice of body and
 * the notes under it, and the layout of quotes, lists, links and pictures. messageWith() makes a
 * message from optional HTML and text, render() passes it through a default renderer, and find()
 * gives the offset at which attributes are then looked up. render() sets linkAddress when links
 * are to be clickable; without it addresses stay as tool tips. Offsets are UTF-16 code units, the
 * unit in which the styled text is indexed.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Links/LinkActions.hpp"
#include "LetterwiseKit/Platform/ImageCodec.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

TEST(MessageRendererTests, SingleLineFoldsControlsAndShowsDirectionMarks) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // Runs of controls, line separators and plain spaces become one space, and those at the ends
  // vanish. No-break and ideographic spaces stay as they are. Direction marks are spelled out as
  // code points, so the one in the exe.pdf row shows up as text instead of reversing what follows
  // it.
  const Case cases[] = {
      {"Hello\r\n\tworld", "Hello world"},
      {"  a  b  ", "a b"},
      {"", ""},
      {" \x01\x7f \u2028\u2029\t", ""},
      {"\xc2\x85x\xc2\x9f", "x"},  // C1 controls
      {"Pay \u202Eexe.pdf", "Pay \u27E8U+202E\u27E9exe.pdf"},
      {"\u061C\u200E\u2066", "\u27E8U+061C\u27E9\u27E8U+200E\u27E9\u27E8U+2066\u27E9"},
      {"a\u00A0b \u3000 c", "a\u00A0b \u3000 c"},
      // What is drawn as nothing is shown too; what composed emoji need stays.
      {"Pay\u200BPal\u00AD\u2060", "Pay\u27E8U+200B\u27E9Pal\u27E8U+00AD\u27E9\u27E8U+2060\u27E9"},
      {"\U0001F468\u200D\U0001F469 \u2764\uFE0F", "\U0001F468\u200D\U0001F469 \u2764\uFE0F"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageRenderer::singleLine(c.input), c.expected) << c.input;
}

TEST(MessageRendererTests, DisplayShowsWhatTheAddressHas) {
  const auto display = [](const MailAddress& address) { return MessageRenderer::display(address); };
  EXPECT_EQ(display({"Ann Lee", "ann@x.org"}), "Ann Lee <ann@x.org>");
  EXPECT_EQ(display({"ann@x.org", "ann@x.org"}), "ann@x.org");
  EXPECT_EQ(display({"Ann", ""}), "Ann");
  EXPECT_EQ(display({std::nullopt, "ann@x.org"}), "ann@x.org");
  // The name folds to nothing, so it counts as absent and the address stands alone without angle
  // brackets.
  EXPECT_EQ(display({" \n ", "ann@x.org"}), "ann@x.org");
  EXPECT_EQ(display({"Ann\r\nLee", " ann@x.org\n"}), "Ann Lee <ann@x.org>");
}

}  // namespace
}  // namespace letterwise

namespace letterwise {
namespace {

constexpr std::string_view noText = "This message has no text content.";
constexpr std::string_view oneImageNote =
    "1 image not shown. Only images carried in the message itself are shown; none is ever loaded from the internet.";

// A missing body and an empty one are different inputs: nullopt says the message has no such part,
// an empty string that it has one with nothing in it.
ParsedMessage messageWith(std::optional<std::string> html, std::optional<std::string> text) {
  ParsedMessage message;
  message.html = std::move(html);
  message.text = std::move(text);
  return message;
}

// The code unit where a UTF-8 text first appears in the styled text.
std::size_t find(const StyledText& text, std::string_view needle) {
  std::size_t at = text.string().find(utf8ToUtf16(needle));
  // A miss fails the test but does not stop it, as gtest's ASSERT macros cannot be used in a
  // function that returns a value; the caller then carries on at offset 0 instead of npos.
  EXPECT_NE(at, std::u16string::npos) << needle << " in " << text.plainText();
  return at == std::u16string::npos ? 0 : at;
}

StyledText render(const ParsedMessage& message, BodyView view = BodyView::formatted, bool clickable = false) {
  MessageRenderer renderer;
  // This function decides which addresses become links; left unset, none do.
  if (clickable) renderer.options.linkAddress = vettedLinkAddress;
  return renderer.bodyAttributedString(message, view);
}

TEST(MessageRendererBodyTests, ChoosesTheBodyAndItsNotes) {
  struct Case {
    std::string name;
    ParsedMessage message;
    std::string expected;
  };
  const std::string imageNote(oneImageNote);
  ParsedMessage warned = messageWith(std::nullopt, "Hi");
  warned.warnings = {"one"};
  ParsedMessage twiceWarned = messageWith(std::nullopt, std::nullopt);
  twiceWarned.warnings = {"one", "two"};
  // HTML that yields no text gives way to the plain text, yet its remote picture is still counted
  // in the note below. With a picture note to show and no text, the no-text sentence is left out.
  // Warnings come last, with the noun in the singular for one.
  const Case cases[] = {
      {"nothing", messageWith(std::nullopt, std::nullopt), std::string(noText) + "\n"},
      {"empty html", messageWith("", "Hello"), "Hello\n"},
      {"remote picture only", messageWith("<img src=\"https://x.example/a.png\">", std::nullopt), imageNote + "\n"},
      {"greeting beside an empty html", messageWith("<div><img src=\"https://x.example/a.png\" alt=\"\"></div>", "Hi"),
       "Hi\n" + imageNote + "\n"},
      {"one warning", warned, "Hi\nParsed with 1 warning.\n"},
      {"two warnings", twiceWarned, std::string(noText) + "\nParsed with 2 warnings.\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(render(c.message).plainText(), c.expected) << c.name;
}

TEST(MessageRendererBodyTests, TheNoTextNoteIsItalicSecondaryAndSmaller) {
  StyledText text = render(messageWith(std::nullopt, std::nullopt));
  // One run means the note and its newline share all their attributes, so reading offset 0 covers
  // the whole text.
  ASSERT_EQ(text.runs().size(), 1u);
  EXPECT_EQ(*text.get<Font>(TextKey::font, 0), Font::system(12).withItalic());
  EXPECT_EQ(*text.get<Color>(TextKey::foregroundColor, 0), Color{ColorToken::secondaryLabel});
  EXPECT_EQ(text.get<ParagraphStyle>(TextKey::paragraphStyle, 0)->spacingBefore, 10);
}

TEST(MessageRendererBodyTests, ViewsDifferOnlyInPlainText) {
  const ParsedMessage htmlOnly =
      messageWith("<h1>Sale</h1><p>Go <a href=\"https://shop.example/\">here</a></p>", std::nullopt);
  const ParsedMessage both = messageWith("<p>Rich</p><img src=\"http://x.example/t.gif\">", "Plain\r\nsecond");
  const ParsedMessage textOnly = messageWith(std::nullopt, "Just text");
  for (const auto* message : {&htmlOnly, &both, &textOnly}) {
    EXPECT_EQ(render(*message, BodyView::original), render(*message, BodyView::formatted));
  }
  // A message with text alone gets no note about where the plain version came from.
  EXPECT_EQ(render(textOnly, BodyView::plainText), render(textOnly, BodyView::formatted));

  const std::string made = render(htmlOnly, BodyView::plainText).plainText();
  EXPECT_EQ(made.rfind("This email has no plain-text version, so Letterwise made one from its formatting.\n", 0), 0u)
      << made;
  // The sender's own text is used, with CRLF turned into a newline, and the remote picture in the
  // HTML adds no note to this view.
  const std::string senders = render(both, BodyView::plainText).plainText();
  EXPECT_EQ(senders, "This is the plain-text version the sender included.\nPlain\nsecond\n");
}

TEST(MessageRendererBodyTests, QuotesListsAndHeadingsAreLaidOut) {
  const std::string html =
      "<h1>Big <code>code</code></h1><h9>not a heading</h9><p>Body <code>mono</code></p>"
      "<blockquote><blockquote><ul><li>one<ul><li>two<ul><li>deep</li></ul></li></ul></li></ul>"
      "<hr></blockquote></blockquote>";
  StyledText text = render(messageWith(html, std::nullopt));

  std::size_t big = find(text, "Big");
  EXPECT_EQ(*text.get<Font>(TextKey::font, big), Font::system(19, FontWeight::bold));
  // Inside a heading code stays bold and is set at 18, one point below the heading's 19.
  EXPECT_EQ(*text.get<Font>(TextKey::font, find(text, "code")), Font::monospaced(18, FontWeight::bold));
  EXPECT_EQ(text.get<ParagraphStyle>(TextKey::paragraphStyle, big)->spacingBefore, 4);
  EXPECT_EQ(*text.get<Font>(TextKey::font, find(text, "mono")), Font::monospaced(12));

  std::size_t deep = find(text, "deep");
  const ParagraphStyle* style = text.get<ParagraphStyle>(TextKey::paragraphStyle, deep);
  ASSERT_NE(style, nullptr);
  // The two quotes account for 28, as the rule inside them shows further down, and the nested
  // lists for 36 more, which puts the marker at 64. The text starts 22 beyond it; tab stop and
  // head indent agree so that wrapped lines stay under the text.
  EXPECT_EQ(style->firstLineHeadIndent, 64);
  EXPECT_EQ(style->headIndent, 86);
  EXPECT_EQ(style->tabStop, 86);
  EXPECT_EQ(*text.get<Color>(TextKey::foregroundColor, deep), Color{ColorToken::secondaryLabel});
  // The marker and its tab stand before the text, in the secondary colour.
  EXPECT_EQ(text.string()[deep - 1], u'\t');
  EXPECT_EQ(*text.get<Color>(TextKey::foregroundColor, deep - 2), Color{ColorToken::secondaryLabel});

  std::size_t rule = find(text, "\u2500\u2500\u2500");
  const ParagraphStyle* ruleStyle = text.get<ParagraphStyle>(TextKey::paragraphStyle, rule);
  EXPECT_EQ(ruleStyle->firstLineHeadIndent, 28);
  EXPECT_EQ(ruleStyle->lineBreakMode, LineBreakMode::clipping);
  EXPECT_EQ(*text.get<Color>(TextKey::foregroundColor, rule), Color{ColorToken::separator});
  EXPECT_EQ(*text.get<Font>(TextKey::font, rule), Font::system(10));
}

TEST(MessageRendererBodyTests, LinksAreMarkedOnlyWhenClickable) {
  const std::string html =
      "<p>Go<a href=\"https://shop.example/a\"> word</a> <a href=\"ftp://files.example/\">ftp</a> "
      "<a href=\"https://real.example/\">https://fake.example/</a></p>";
  const ParsedMessage message = messageWith(html, std::nullopt);

  StyledText still = render(message);
  std::size_t word = find(still, "word");
  // The address is there as a tool tip even with links off, so a reader can still see where the
  // word leads.
  EXPECT_EQ(*still.get<std::string>(TextKey::toolTip, word), "https://shop.example/a");
  EXPECT_EQ(still.get<std::string>(LinkKey::mailboxLink, word), nullptr);
  EXPECT_EQ(still.get<LineStyle>(TextKey::underline, word), nullptr);
  EXPECT_EQ(*still.get<Color>(TextKey::foregroundColor, word), Color{ColorToken::label});

  StyledText live = render(message, BodyView::formatted, true);
  word = find(live, "word");
  EXPECT_EQ(*live.get<std::string>(LinkKey::mailboxLink, word), "https://shop.example/a");
  EXPECT_EQ(*live.get<Color>(TextKey::foregroundColor, word), Color{ColorToken::link});
  EXPECT_EQ(*live.get<LineStyle>(TextKey::underline, word), LineStyle::single);
  EXPECT_EQ(*live.get<Cursor>(TextKey::cursor, word), Cursor::pointingHand);
  // The space before the word is no part of the link.
  EXPECT_EQ(live.string()[word - 1], u' ');
  EXPECT_EQ(live.get<std::string>(LinkKey::mailboxLink, word - 1), nullptr);
  EXPECT_EQ(live.get<std::string>(TextKey::toolTip, word - 1), nullptr);

  // vettedLinkAddress does not pass every address: the ftp one is drawn without a link.
  std::size_t ftp = find(live, "ftp");
  EXPECT_EQ(live.get<std::string>(LinkKey::mailboxLink, ftp), nullptr);

  // The written-out destination of the misleading link is marked as such, in its own colour.
  std::size_t shown = find(live, "real.example");
  EXPECT_EQ(*live.get<std::string>(LinkKey::mailboxLink, shown), "https://real.example/");
  EXPECT_EQ(*live.get<bool>(LinkKey::mailboxLinkNote, shown), true);
  EXPECT_EQ(*live.get<Color>(TextKey::foregroundColor, shown), Color{ColorToken::secondaryLabel});
  // The missing underline sets this note apart from the link's own text, although it can be
  // clicked as well.
  EXPECT_EQ(live.get<LineStyle>(TextKey::underline, shown), nullptr);
}

TEST(MessageRendererBodyTests, LeadingSpacesOfLinksStandApart) {
  using Run = HTMLReducer::Run;
  auto link = [](std::string text, Run::Role role = Run::Role::body) {
    Run run;
    run.text = std::move(text);
    run.role = role;
    run.href = "https://x.example/";
    return run;
  };
  Run plain;
  plain.text = " plain";
  // Four runs go in and five come out. The first is cut in two, the blank one loses its href
  // whole, and the link target and the run without a link pass through with their leading space.
  auto split =
      MessageRenderer::leadingSpaceApart({link(" word"), link("   "), link(" (x)", Run::Role::linkTarget), plain});
  ASSERT_EQ(split.size(), 5u);
  EXPECT_EQ(split[0].text, " ");
  EXPECT_EQ(split[0].href, std::nullopt);
  EXPECT_EQ(split[1].text, "word");
  EXPECT_EQ(split[1].href, "https://x.example/");
  EXPECT_EQ(split[2].text, "   ");
  EXPECT_EQ(split[2].href, std::nullopt);
  EXPECT_EQ(split[3], link(" (x)", Run::Role::linkTarget));
  EXPECT_EQ(split[4], plain);
}

TEST(MessageRendererBodyTests, PicturesComeFromTheMessageOnly) {
  ParsedMessage message = messageWith(
      "<p><img src=\"cid:chart@x\"><img src=\"cid:gone@x\" alt=\"\"><img src=\"https://x.example/a.png\"></p>",
      std::nullopt);
  MessageEvidence::Attachment chart;
  chart.filename = "chart.png";
  chart.contentId = "<chart@x>";
  // Wider than the column, so the size below also shows that the part went through fitting: 2000
  // by 1000 becomes 560 by 280.
  chart.content = *ImageCodec::encodePNG(Bitmap::filled(2000, 1000, 0xff000000));
  chart.size = static_cast<std::int64_t>(chart.content.size());
  message.inlineParts = {chart};

  StyledText text = render(message);
  const Picture* picture = text.get<Picture>(TextKey::picture, 0);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->width, 560);
  EXPECT_EQ(picture->height, 280);
  const std::string plain = text.plainText();
  EXPECT_NE(plain.find("[image \u2014 not in the message]"), std::string::npos) << plain;
  // The missing part and the remote picture are the two; the note counts both kinds together.
  EXPECT_NE(plain.find("2 images not shown."), std::string::npos) << plain;
}

TEST(MessageRendererBodyTests, ImagePlaceholdersStopAtTheCapWithANote) {
  // 250 fills the cap exactly and must bring no extra note; 1000 goes past it.
  for (const int pictures : {250, 1000}) {
    std::string html = "<p>";
    for (int i = 0; i < pictures; ++i) html += "<img src=\"cid:p" + std::to_string(i) + "@x\">";
    const std::string plain = render(messageWith(html + "end</p>", std::nullopt)).plainText();
    std::size_t placeholders = 0;
    for (std::size_t at = plain.find("[image"); at != std::string::npos; at = plain.find("[image", at + 1))
      ++placeholders;
    SCOPED_TRACE(pictures);
    EXPECT_EQ(placeholders, 250u);
    // Text after the pictures is kept and follows straight on the last placeholder shown.
    EXPECT_NE(plain.find("]end\n"), std::string::npos);
    EXPECT_NE(plain.find(std::to_string(pictures) + " images not shown."), std::string::npos);
    const std::string leftOut = "\n750 more image placeholders are not listed.\n";
    // Comparing the two truths covers both directions: the note must be there above the cap and
    // absent at it. 1000 less 250 gives the 750.
    EXPECT_EQ(plain.find(leftOut) != std::string::npos, pictures > 250);
  }
}

TEST(MessageRendererBodyTests, QuotesPastTheNestingCapAreIndentedAtItWithANote) {
  std::string html;
  for (int i = 0; i < 1000; ++i) html += "<blockquote>";
  html += "deep";
  StyledText text = render(messageWith(html, std::nullopt));
  std::string capped;
  for (int i = 0; i < HTMLReducer::maxNestingDepth; ++i) capped += "<blockquote>";
  // Nested exactly to the cap, this gives the style to match without writing indents down here,
  // and shows that the cap itself brings no note.
  StyledText reference = render(messageWith(capped + "deep", std::nullopt));
  const ParagraphStyle* style = text.get<ParagraphStyle>(TextKey::paragraphStyle, find(text, "deep"));
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(*style, *reference.get<ParagraphStyle>(TextKey::paragraphStyle, find(reference, "deep")));
  // The 32 is written out, so this text has to change together with HTMLReducer::maxNestingDepth.
  EXPECT_EQ(text.plainText(), "deep\n1 paragraph nested more than 32 quotes or lists deep is shown 32 deep.\n");
  EXPECT_EQ(reference.plainText(), "deep\n");
}

TEST(MessageRendererBodyTests, ACutBodyEndsWithTheTruncationNote) {
  MessageRenderer renderer;
  // Five characters keep Hello and drop the rest; the note then stands on a line of its own.
  renderer.options.reducer.maxCharacters = 5;
  renderer.options.truncationNote = std::string(MessageRenderer::Options::appTruncationNote);
  StyledText text = renderer.bodyAttributedString(messageWith(std::nullopt, "Hello world"), BodyView::formatted);
  EXPECT_EQ(text.plainText(), "Hello\n" + std::string(MessageRenderer::Options::appTruncationNote) + "\n");
  EXPECT_TRUE(hasFormattedBody(messageWith("<b>x</b>", std::nullopt)));
  EXPECT_FALSE(hasFormattedBody(messageWith("", "x")));
  EXPECT_FALSE(hasFormattedBody(messageWith(std::nullopt, "x")));
}

}  // namespace
}  // namespace letterwise
