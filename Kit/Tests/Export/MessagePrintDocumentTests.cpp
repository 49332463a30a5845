/*
 * Tests the content of an export before it is divided into pages: title, file name, header rows,
 * attachment rows, main text, appendix and the fixed wording around them. Most tests change a
 * fixture message, build a document from it and compare its rows or its styled text with what a
 * reader should see. The attachment and appendix tests also fix which source wins when several are
 * present and where long lists are cut. None of them sets up a Qt application. The last test
 * checks which paper a locale gets.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "Export/ExportFixtures.hpp"
#include "LetterwiseKit/Export/ExportPaper.hpp"
#include "LetterwiseKit/Export/ExportWords.hpp"
#include "LetterwiseKit/Export/MessagePrintDocument.hpp"
#include "LetterwiseKit/Platform/ByteCountFormatter.hpp"

namespace letterwise {
namespace {

using namespace ExportFixtures;

// Text without a newline comes back whole, because substr accepts npos as "to the end".
std::string firstLine(const StyledText& text) {
  const std::string plain = text.plainText();
  return plain.substr(0, plain.find('\n'));
}

// The first row with the label wins. "(missing)" tells a row that isn't there from one whose value
// is empty.
std::string rowValue(const MessagePrintDocument& document, std::string_view label) {
  for (const auto& row : document.headerRows())
    if (row.label == label) return row.value;
  return "(missing)";
}

TEST(MessagePrintDocumentTests, NoSubjectAndNoDateFallBackToFileNameAndExportDay) {
  ParsedMessage m = message("");
  m.date.reset();
  // The same missing subject is filled in three ways: the heading says so, the title takes the
  // file name, and the suggested name starts with "Email".
  const MessagePrintDocument doc = document(m);
  EXPECT_EQ(firstLine(doc.mainText(504, 642)), "(no subject)");
  EXPECT_EQ(doc.title(), "note.eml");
  // 23:30 in New York is already the next day in UTC; the name keeps the local day.
  EXPECT_EQ(doc.suggestedFileName(), "Email \u2014 2024-03-05.pdf");
  // A missing date keeps its row and shows a dash. The export day stands in for it in the file
  // name only.
  EXPECT_EQ(rowValue(doc, "Date"), "\u2014");
}

TEST(MessagePrintDocumentTests, SuggestedFileNames) {
  struct Case {
    std::string subject;
    std::string name;
  };
  // 79 letters, a space and 20 more letters make 100 characters. The first 80 end in the space,
  // and the expected name drops it, which leaves 79.
  const std::string hundred = std::string(79, 'a') + " " + std::string(20, 'b');
  // Slashes, colons and backslashes turn into hyphens, and a line break into a space. Dots and
  // spaces are stripped from the ends, so a subject made only of them has nothing left and becomes
  // "Email".
  const Case cases[] = {
      {"a/b:c\\d", "a-b-c-d"},
      {". . .", "Email"},
      {"  .Report.  ", "Report"},
      {hundred, std::string(79, 'a')},
      {std::string(100, 'x'), std::string(80, 'x')},
      {"Line\none", "Line one"},
  };
  const Date sent = Date::fromUnixSeconds(1700000000);  // 2023-11-14 in New York
  for (const auto& c : cases) {
    // Both dates are passed, and the expected names carry the sent date: the export date counts
    // only when a message has none.
    EXPECT_EQ(MessagePrintDocument::suggestedFileName(c.subject, sent, exportDate(), newYork()),
              c.name + " \u2014 2023-11-14.pdf")
        << c.subject;
  }
}

TEST(MessagePrintDocumentTests, HeaderRowsInOrder) {
  ParsedMessage m = message("Hi");
  // The sender equals the From address on purpose: the "Sent by" row is expected even then.
  m.sender = m.from;
  // A name that merely repeats the address is written once, and an address without a name stands
  // alone, so neither gets angle brackets.
  m.to = {MailAddress{"bob@example.com", "bob@example.com"}, MailAddress{std::nullopt, "cy@example.com"}};
  m.cc = {MailAddress{"Di", "di@example.com"}};
  m.date = Date::fromUnixSeconds(1700000000);
  const MessagePrintDocument doc = document(m);
  const std::vector<MessagePrintDocument::Row> expected{
      {"From", "Ann Example <ann@example.com>"}, {"Sent by", "Ann Example <ann@example.com>"},
      {"To", "bob@example.com, cy@example.com"}, {"Cc", "Di <di@example.com>"},
      {"Date", doc.dateString(*m.date)},         {"File", "note.eml"},
  };
  EXPECT_EQ(doc.headerRows(), expected);
  // The expected row above uses dateString itself, so this separate check makes sure that the
  // string really holds the year.
  EXPECT_NE(doc.dateString(*m.date).find("2023"), std::string::npos);
}

TEST(MessagePrintDocumentTests, AttachmentRowsFromTheAnalysisTheEvidenceOrTheNames) {
  ParsedMessage m = message("Files");
  m.attachmentNames = {"a.pdf", "b.txt"};
  {
    const auto doc = document(m);
    // With names alone there is nothing to take a size from, so the size stays empty and the text
    // says that it wasn't recorded.
    const std::vector<MessagePrintDocument::AttachmentRow> expected{{"a.pdf", std::nullopt}, {"b.txt", std::nullopt}};
    EXPECT_EQ(doc.attachmentRows(), expected);
    const std::string text = doc.mainText(504, 642).plainText();
    EXPECT_NE(text.find("Attachments (2)\n"), std::string::npos);
    EXPECT_NE(text.find("a.pdf \u2014 size not recorded\n"), std::string::npos);
    EXPECT_NE(text.find(ExportWords::attachmentsNote), std::string::npos);
  }
  m.evidence = MessageEvidence{};
  // The names set above are still there, so this shows that the evidence goes before them. The
  // inline logo is left out, and 1500 bytes are rounded to "2 KB".
  m.evidence->attachments = {{"logo.png", "image/png", 10, true, "logo", {}},
                             {"c.zip", "application/zip", 1500, false, {}, {}}};
  EXPECT_EQ(document(m).attachmentRows(), (std::vector<MessagePrintDocument::AttachmentRow>{{"c.zip", "2 KB"}}));
  MessageAnalysis analysis;
  AttachmentReport inlineReport;
  inlineReport.filename = "logo.png";
  inlineReport.inline_ = true;
  AttachmentReport report;
  report.filename = "d\u202Eexe.doc";
  report.size = 999;
  analysis.attachments = {inlineReport, report};
  // The evidence is still set too, but the analysis goes before it: c.zip is gone. The inline
  // report is skipped, the direction mark in the name is spelled out, and 999 bytes are still
  // counted in bytes.
  EXPECT_EQ(document(m, analysis).attachmentRows(),
            (std::vector<MessagePrintDocument::AttachmentRow>{{"d\u27E8U+202E\u27E9exe.doc", "999 bytes"}}));
}

TEST(MessagePrintDocumentTests, AttachmentRowsStopAtTheCapWithANote) {
  ParsedMessage m = message("Files");
  MessageAnalysis analysis;
  AttachmentReport inlineReport;
  inlineReport.inline_ = true;
  // One inline report comes first, so that counting it by mistake would give 1001 attachments, or
  // end the list at f248.txt.
  analysis.attachments.push_back(inlineReport);
  for (int i = 0; i < 1000; ++i) {
    AttachmentReport report;
    report.filename = "f" + std::to_string(i) + ".txt";
    analysis.attachments.push_back(report);
  }
  const auto doc = document(m, analysis);
  const auto rows = doc.attachmentRows();
  // The rows stop at 250, f0 to f249, while attachmentCount still gives the full 1000 that the
  // heading needs.
  ASSERT_EQ(rows.size(), 250u);
  EXPECT_EQ(rows.back().name, "f249.txt");
  EXPECT_EQ(doc.attachmentCount(), 1000u);
  const std::string text = doc.mainText(504, 642).plainText();
  EXPECT_NE(text.find("Attachments (1000)\n"), std::string::npos);
  EXPECT_EQ(text.find("f250.txt"), std::string::npos);
  // One search covers the order as well: last listed row, then the 1000 - 250 = 750 left over,
  // then the general note.
  EXPECT_NE(text.find("f249.txt \u2014 " + formatFileSize(0) + "\n750 more attachments are not listed.\n" +
                      std::string(ExportWords::attachmentsNote)),
            std::string::npos);
}

TEST(MessagePrintDocumentTests, OnlyInlineAttachmentsLeaveNoAttachmentBlock) {
  ParsedMessage m = message("Picture");
  m.evidence = MessageEvidence{};
  m.evidence->attachments = {{"logo.png", "image/png", 10, true, "logo", {}}};
  const std::string text = document(m).mainText(504, 642).plainText();
  EXPECT_EQ(text.find("Attachments"), std::string::npos);
  // The note explains listed attachments, so it has to go together with the list.
  EXPECT_EQ(text.find(ExportWords::attachmentsNote), std::string::npos);
  // One rule only: the one under the header rows.
  EXPECT_EQ(text.find("\u2500\n"), text.rfind("\u2500\n"));
}

TEST(MessagePrintDocumentTests, MainTextParagraphs) {
  const MessagePrintDocument doc = document(message("Subject line", "Body text."));
  const StyledText text = doc.mainText(504, 642);
  EXPECT_EQ(*text.get<Font>(TextKey::font, 0), Font::system(18, FontWeight::semibold));
  const std::string plain = text.plainText();
  EXPECT_TRUE(
      plain.starts_with("Subject line\nFrom:\tAnn Example <ann@example.com>\nDate:\t\u2014\nFile:\tnote.eml\n"));
  EXPECT_NE(plain.find("Body text."), std::string::npos);
  // Attributes are looked up by position in the UTF-16 string. A position found in the UTF-8 plain
  // text would be off after the first character outside ASCII, such as the dash in the Date row.
  const std::size_t rule = text.string().find(u'\u2500');
  ASSERT_NE(rule, std::u16string::npos);
  const auto* style = text.get<ParagraphStyle>(TextKey::paragraphStyle, rule);
  ASSERT_NE(style, nullptr);
  // Clipping keeps a rule that is wider than the column on one line instead of wrapping it onto a
  // second.
  EXPECT_EQ(style->lineBreakMode, LineBreakMode::clipping);
  EXPECT_EQ(style->spacingBefore, 6);
  EXPECT_EQ(style->spacingAfter, 12);
  EXPECT_EQ(text.get<Font>(TextKey::font, rule)->pointSize, 8);
}

// A printout makes the body while the message is analysed; the main text takes it only for
// the column it was made for.
TEST(MessagePrintDocumentTests, ABodyMadeAheadIsTakenOnlyForItsColumn) {
  MessagePrintDocument doc = document(message("Subject line", "Body text."));
  // Taken before renderBody, so it is surely made without a stored body and can serve as the
  // measure for the text made with one.
  const StyledText fresh = doc.mainText(504, 642);
  doc.renderBody(504, 642);
  EXPECT_EQ(doc.mainText(504, 642), fresh);
  // Width and height both have to match: the second case differs only in width, the third only in
  // height.
  for (const auto& [width, height, taken] : {std::tuple{504.0, 642.0, true}, {300.0, 642.0, false},
                                             {504.0, 400.0, false}}) {
    // The stored body is swapped for words the message doesn't contain, so the text shows whether
    // it was used or the body was made afresh.
    doc.renderedBody = MessagePrintDocument::RenderedBody{width, height, StyledText("Made ahead.\n", {})};
    const std::string plain = doc.mainText(504, 642).plainText();
    EXPECT_EQ(plain.find("Made ahead.") != std::string::npos, taken) << width << " " << height;
    EXPECT_EQ(plain.find("Body text.") != std::string::npos, !taken) << width << " " << height;
  }
}

TEST(MessagePrintDocumentTests, AppendixOnlyWithAnAnalysis) {
  // Without an analysis the result is an empty optional, not an empty text.
  EXPECT_FALSE(document(message("No analysis")).appendixText());
  const auto appendix = document(message("Analysed"), MessageAnalysis{}).appendixText();
  ASSERT_TRUE(appendix);
  const std::string plain = appendix->plainText();
  EXPECT_TRUE(plain.starts_with("Appendix: Message inspector\n" + std::string(ExportWords::appendixNote) + "\n"));
  // Each search starts after the section found before it, so the loop checks the order too. A
  // missing section leaves the position alone, and the later ones are still looked for.
  std::size_t at = 0;
  for (std::string_view section : {"Sender", "Authentication", "Route", "Attachments", "Links", "Headers"}) {
    const std::size_t found = plain.find("\n" + std::string(section), at);
    EXPECT_NE(found, std::string::npos) << section;
    at = found == std::string::npos ? at : found + 1;
  }
  EXPECT_EQ(appendix->get<Font>(TextKey::font, 0)->pointSize, 16);
}

// The first `paragraphs` paragraphs of `text`.
StyledText firstParagraphs(StyledText text, std::size_t paragraphs) {
  std::size_t at = 0;
  // The first search starts at 0 and the later ones just past the last newline. Testing the count
  // as well as the position matters when the text begins with a newline, which would otherwise be
  // found again and again.
  for (std::size_t seen = 0; seen < paragraphs && at != std::u16string::npos; ++seen)
    at = text.string().find(u'\n', at == 0 && seen == 0 ? 0 : at + 1);
  // The cut keeps the closing newline: two paragraphs of "a\nb\nc\n" give "a\nb\n". A text with
  // fewer paragraphs than asked for is returned whole.
  if (at != std::u16string::npos) text.truncate(at + 1);
  return text;
}

// A printout makes its appendix before it knows how many pages the main text leaves it, for
// as many as it could: the one made for fewer pages must read the same as far as they reach.
TEST(MessagePrintDocumentTests, AnAppendixForFewerPagesReadsAsTheStartOfOneForMore) {
  ParsedMessage parsed = message("Lists");
  MessageAnalysis analysis;
  // 300 entries in each list are more than the largest limit tried below, 250, so a limit always
  // has something to cut.
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    parsed.warnings.push_back("warning " + n);
    AuthRecord record;
    record.headerName = "Authentication-Results";
    record.headerIndex = i;
    analysis.authentication.records.push_back(record);
    analysis.authentication.receivedSPF.push_back("pass " + n);
    Hop hop;
    hop.number = i + 1;
    hop.by = "mx" + n + ".example.com";
    analysis.route.hops.push_back(hop);
    LinkReport link;
    link.url = "https://example.com/" + n;
    analysis.links.push_back(link);
    analysis.structure.push_back(StructureLine{i % 3, "part " + n});
    analysis.headers.push_back({"X-Header-" + n, "value " + n});
  }
  for (const std::size_t fewer : {std::size_t{3}, std::size_t{40}, std::size_t{250}}) {
    SCOPED_TRACE(fewer);
    const MessagePrintDocument doc = document(parsed, analysis);
    EXPECT_TRUE(doc.appendixReadsTheSame(fewer));
    // Styled texts are compared, so fonts and paragraph styles have to agree as well as the words.
    EXPECT_EQ(firstParagraphs(*doc.appendixText(fewer), fewer), firstParagraphs(*doc.appendixText(), fewer));
  }

  // The Reply-To row is one paragraph, however many addresses it names.
  for (int i = 0; i < 300; ++i) analysis.sender.replyTo.push_back({"", "reply" + std::to_string(i) + "@example.com"});
  const MessagePrintDocument doc = document(parsed, analysis);
  // A limit of 40 shortens the address list inside that one paragraph, so the text differs before
  // 40 paragraphs are over. appendixReadsTheSame has to report this, or a caller would keep an
  // appendix that reads differently.
  EXPECT_FALSE(doc.appendixReadsTheSame(40));
  EXPECT_NE(firstParagraphs(*doc.appendixText(40), 40), firstParagraphs(*doc.appendixText(), 40));
  // With room for 300 entries the 300 addresses are all named, so nothing is shortened.
  EXPECT_TRUE(doc.appendixReadsTheSame(300));
}

TEST(MessagePrintDocumentTests, FooterAndCappedNote) {
  const MessagePrintDocument doc = document(message("Hi"));
  // Page numbers in the footer have no thousands separator, and neither does the attachment count
  // below, but the note about the page cap writes "1,000".
  EXPECT_EQ(doc.footer(1000, 1000),
            (MessagePrintDocument::Footer{"Exported by Letterwise on March 5, 2024", "Page 1000 of 1000"}));
  EXPECT_EQ(ExportWords::pagesCapped(1000),
            "This PDF stops at 1,000 pages. The email continues past this point; to read all of it, open the file "
            "in Letterwise.");
  EXPECT_EQ(ExportWords::attachmentsTitle(1200), "Attachments (1200)");
}

TEST(MessagePrintDocumentTests, SaveFailedReadsTheLinuxWay) {
  const UserMessage message = ExportWords::saveFailed("/tmp/x.pdf\ncould not write /tmp/x.pdf");
  EXPECT_EQ(message.headline, "Letterwise couldn’t save the PDF.");
  EXPECT_EQ(message.reason, "The system didn’t let Letterwise write the file there, or the disk is full.");
  EXPECT_EQ(message.nextStep, "Choose another folder, or use File ▸ Print… and print to a PDF file.");
  EXPECT_TRUE(message.actions.empty());
  // The details are passed through unchanged, line break included.
  EXPECT_EQ(message.details, "/tmp/x.pdf\ncould not write /tmp/x.pdf");
}

TEST(ExportPaperTests, PaperByRegion) {
  struct Case {
    std::string locale;
    ExportPaper paper;
  };
  // The region decides, not the language: en_US and en_GB differ. A locale without a region gets
  // Letter.
  const Case cases[] = {{"en_US", ExportPaper::letter()}, {"fil_PH", ExportPaper::letter()},
                        {"en", ExportPaper::letter()},    {"en_GB", ExportPaper::a4()},
                        {"de_DE", ExportPaper::a4()},     {"ja_JP", ExportPaper::a4()}};
  for (const auto& c : cases) EXPECT_EQ(ExportPaper::for_(c.locale), c.paper) << c.locale;
  EXPECT_EQ(ExportPaper::letterRegions().size(), 15u);
  EXPECT_EQ(ExportPaper::letter().name(), "na-letter");
  EXPECT_EQ(ExportPaper::a4().size(), (PaperSize{595.28, 841.89}));
}

}  // namespace
}  // namespace letterwise
