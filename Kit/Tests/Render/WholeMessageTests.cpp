/*
 * Checks the attributedString overload that joins a message with its analysis. With an analysis it
 * yields the inspector card, then the message, then the inspector's sections; without one it
 * yields the message alone. The expected text is put together from the separate renderers, so the
 * tests pin the order and the options passed on more than the wording of each piece.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Render/MessageRenderer.hpp"

namespace letterwise {
namespace {

// Locale and time zone are fixed so that the text does not depend on the machine's settings.
MessageRenderer renderer() {
  MessageRenderer::Options options;
  options.locale = "en_US";
  options.timeZone = TimeZone::utc();
  return MessageRenderer(options);
}

ParsedMessage message() {
  ParsedMessage message;
  message.subject = "Lunch";
  message.from = MailAddress{"Ann", "ann@example.com"};
  message.date = Date::fromUnixSeconds(1709644029);
  message.text = "See you at noon.";
  return message;
}

// Without an analysis the open sections and the card state must have no effect, whichever card and
// view are asked for.
TEST(WholeMessageTests, WithoutAnAnalysisTheMessageAlone) {
  const auto r = renderer();
  for (auto view : allCases<BodyView>())
    for (auto card : allCases<InspectorCard>())
      EXPECT_EQ(r.attributedString(message(), std::nullopt, {InspectorSection::links}, card, view),
                r.attributedString(message(), view))
          << toString(view);
}

TEST(WholeMessageTests, CardThenMessageThenSections) {
  const auto r = renderer();
  const MessageAnalysis analysis;
  const StyledText text = r.attributedString(message(), analysis, {}, InspectorCard::collapsed, BodyView::plainText);

  // The size, locale and zone have to match what renderer() uses; 13 stands against its default
  // body size, which renderer() leaves alone.
  const AnalysisRenderer inspector(13, "en_US", TimeZone::utc());
  StyledText expected = inspector.card(analysis, message(), InspectorCard::collapsed);
  expected.append(r.attributedString(message(), BodyView::plainText));
  expected.append(inspector.sections(analysis, message(), {}, true));
  EXPECT_EQ(text, expected);

  const std::string plain = text.plainText();
  EXPECT_TRUE(plain.starts_with("▸ Message inspector   No flags · no authentication recorded · 0 links\n")) << plain;
  EXPECT_NE(plain.find("Lunch\n"), std::string::npos);
  // The set of open sections is empty, so every section ends the text as a closed heading with a
  // count where it has one.
  EXPECT_TRUE(plain.ends_with(std::string(AnalysisRenderer::howTo) +
                              "\n▸ Sender\n▸ Authentication\n▸ Route\n▸ Attachments (0)\n▸ Links (0)\n"
                              "▸ All headers (0)\n"))
      << plain;
}

// Uses values unlike those of the other tests so that an option that is not passed on shows up:
// German grouping writes 1234567 as 1.234.567, and the heading takes its size from bodyFontSize.
TEST(WholeMessageTests, TheRenderersOptionsReachTheInspector) {
  MessageRenderer::Options options;
  options.locale = "de_DE";
  options.timeZone = TimeZone::utc();
  options.bodyFontSize = 20;
  const MessageRenderer r(options);
  MessageAnalysis analysis;
  AttachmentReport attachment;
  attachment.filename = "big.bin";
  attachment.size = 1234567;
  analysis.attachments = {attachment};
  const StyledText text = r.attributedString(message(), analysis, {InspectorSection::attachments},
                                             InspectorCard::expanded, BodyView::plainText);
  EXPECT_NE(text.plainText().find("(1.234.567 bytes)"), std::string::npos) << text.plainText();
  // Searched in the UTF-16 string because get takes a position in it; an offset into the UTF-8 of
  // plainText would differ.
  const std::size_t heading = text.string().find(u"▾ Attachments (1)");
  ASSERT_NE(heading, std::u16string::npos);
  EXPECT_EQ(*text.get<Font>(TextKey::font, heading), Font::system(20, FontWeight::semibold));
}

}  // namespace
}  // namespace letterwise
