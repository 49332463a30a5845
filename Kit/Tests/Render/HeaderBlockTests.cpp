/*
 * Checks the header rows, the styled block made of them and how that block is joined to the body.
 * headerRows() gives label and value pairs for what the message has; headerBlock() sets them under
 * the subject and closes with a rule; attributedString() puts the body after it. Positions in the
 * styled text are counted in UTF-16 code units.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Render/MessageRenderer.hpp"

namespace letterwise {
namespace {

using Row = MessageRenderer::HeaderRow;

// Locale and time zone are fixed so that date rows do not depend on the settings of the machine
// running the tests.
MessageRenderer renderer() {
  MessageRenderer::Options options;
  options.locale = "en_US";
  options.timeZone = *TimeZone::named("Europe/Berlin");
  return MessageRenderer(options);
}

TEST(HeaderBlockTests, RowsFollowWhatTheMessageHas) {
  ParsedMessage bare;
  // Date is the one row a bare message still gets, with a dash for the missing value.
  EXPECT_EQ(renderer().headerRows(bare), (std::vector<Row>{{"Date", "\u2014"}}));

  ParsedMessage full;
  full.from = MailAddress{"Ann\nLee", "ann@x.example"};
  full.sender = MailAddress{std::nullopt, "list@x.example"};
  full.to = {{"Bo", "bo@x.example"}, {std::nullopt, "cy@x.example"}};
  full.cc = {{"Di", "Di"}};
  // Berlin is one hour ahead of UTC in early March, so this shows as 2:07:09 PM below.
  full.date = Date::fromUnixSeconds(1709644029);  // 2024-03-05 13:07:09 UTC
  // Line breaks in an attachment's name are written out as code points, while the sender's name
  // above has its newline folded to a space.
  full.attachmentNames = {"a.pdf", "b\r\n.txt"};
  const auto rows = renderer().headerRows(full);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], (Row{"From", "Ann Lee <ann@x.example>"}));
  EXPECT_EQ(rows[1], (Row{"Sent by", "list@x.example"}));
  EXPECT_EQ(rows[2], (Row{"To", "Bo <bo@x.example>, cy@x.example"}));
  EXPECT_EQ(rows[3], (Row{"Cc", "Di"}));
  EXPECT_EQ(rows[4].label, "Date");
  // The platform's words for the full date and long time; the parts stay put.
  for (const char* part : {"Tuesday", "March 5, 2024", "2:07:09", "PM"}) {
    EXPECT_NE(rows[4].value.find(part), std::string::npos) << rows[4].value;
  }
  EXPECT_EQ(rows[5], (Row{"Attached", "a.pdf, b\u27E8U+000D\u27E9\u27E8U+000A\u27E9.txt (not shown in preview)"}));
}

TEST(HeaderBlockTests, AttachmentNamesStopAtTheCapWithANote) {
  struct Case {
    std::size_t count;
    std::string tail;
  };
  // The first 250 names, f0 to f249, are listed and the rest counted: 251 leaves 1, in the
  // singular, and 100000 leaves 99750.
  const std::vector<Case> cases{
      {250, "f249 (not shown in preview)"},
      {251, "f249 (not shown in preview); 1 more attachment is not listed"},
      {100000, "f249 (not shown in preview); 99750 more attachments are not listed"},
  };
  for (const Case& c : cases) {
    ParsedMessage message;
    for (std::size_t i = 0; i < c.count; ++i) message.attachmentNames.push_back("f" + std::to_string(i));
    const std::string value = renderer().headerRows(message).back().value;
    EXPECT_TRUE(value.ends_with(", " + c.tail)) << c.count << ": " << value.substr(value.size() - 80);
    EXPECT_EQ(value.find("f250,"), std::string::npos) << c.count;
  }
}

TEST(HeaderBlockTests, BlockHasSubjectRowsAndRule) {
  ParsedMessage message;
  // A subject of nothing but white space counts as missing.
  message.subject = " \t\r\n";
  StyledText block = renderer().headerBlock(message);
  const std::string plain = block.plainText();
  EXPECT_EQ(plain.rfind("(no subject)\nDate:\t\u2014\n\u2500", 0), 0u) << plain;

  EXPECT_EQ(*block.get<Font>(TextKey::font, 0), Font::system(18, FontWeight::semibold));
  EXPECT_EQ(block.get<ParagraphStyle>(TextKey::paragraphStyle, 0)->spacingAfter, 8);

  // This length is in bytes, which match code units because the text is plain ASCII.
  const std::size_t label = std::string_view("(no subject)\n").size();
  EXPECT_EQ(*block.get<Font>(TextKey::font, label), Font::system(12));
  EXPECT_EQ(*block.get<Color>(TextKey::foregroundColor, label), Color{ColorToken::secondaryLabel});
  const ParagraphStyle* rowStyle = block.get<ParagraphStyle>(TextKey::paragraphStyle, label);
  EXPECT_EQ(rowStyle->tabStop, 64);
  // The head indent equals the tab stop, so a wrapped value lines up under its first line instead
  // of under the label.
  EXPECT_EQ(rowStyle->headIndent, 64);
  EXPECT_EQ(rowStyle->firstLineHeadIndent, 0);
  EXPECT_EQ(rowStyle->spacingAfter, 2);
  const std::size_t value = label + std::string_view("Date:\t").size();
  EXPECT_EQ(*block.get<Color>(TextKey::foregroundColor, value), Color{ColorToken::label});

  // The last unit is the closing newline; the one before it still belongs to the rule.
  const std::size_t rule = block.length() - 2;
  EXPECT_EQ(*block.get<Font>(TextKey::font, rule), Font::system(10));
  const ParagraphStyle* ruleStyle = block.get<ParagraphStyle>(TextKey::paragraphStyle, rule);
  EXPECT_EQ(ruleStyle->spacingBefore, 6);
  EXPECT_EQ(ruleStyle->spacingAfter, 10);
  EXPECT_EQ(ruleStyle->lineBreakMode, LineBreakMode::clipping);
}

TEST(HeaderBlockTests, WholeMessageIsTheBlockThenTheBody) {
  ParsedMessage message;
  message.subject = "Hello";
  message.text = "Body";
  MessageRenderer r = renderer();
  StyledText whole = r.attributedString(message, BodyView::formatted);
  StyledText expected = r.headerBlock(message);
  expected.append(r.bodyAttributedString(message, BodyView::formatted));
  EXPECT_EQ(whole, expected);
}

}  // namespace
}  // namespace letterwise
