/*
 * Tests how a message view is written to a PDF file or handed to printing. The usual path is a
 * document from the fixtures, a PrintPagesView that lays it out, writePDF into a temporary folder,
 * and then the poppler-utils programs, which read the finished file back from outside. What they
 * report is compared with the view's own pages, so an error in the writing can't hide behind the
 * code that made it. The attachment names test also compares the PDF with the renderers for the
 * preview, the inspector and the terminal. Failed writes must throw and leave the folder as it
 * was.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "Export/ExportFixtures.hpp"
#include "LetterwiseKit/Analysis/MessageAnalyzer.hpp"
#include "LetterwiseKit/Export/MessageExport.hpp"
#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"
#include "LetterwiseKit/Render/TerminalText.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

using namespace ExportFixtures;

// Laying out and writing pages needs the Qt application, so these tests use a fixture that asks
// for it before each test body runs.
class MessageExportTests : public ::testing::Test {
 protected:
  void SetUp() override { ensureGuiApplication(); }
};

// Reads one line of pdfinfo's output, such as "Pages:   5", and returns the part after the colon
// and its padding, here "5". A field that isn't there gives "(missing)", which a failed comparison
// then shows in place of a value.
std::string pdfField(const std::filesystem::path& pdf, const std::string& field) {
  const std::string info = commandOutput("pdfinfo '" + pdf.string() + "' 2>/dev/null");
  const std::size_t at = info.find(field + ":");
  if (at == std::string::npos) return "(missing)";
  // The search starts just past the colon. With an empty value it stops on the line's own newline,
  // so the result is an empty string and not the next line.
  std::size_t start = info.find_first_not_of(' ', at + field.size() + 1);
  return info.substr(start, info.find('\n', start) - start);
}

// Pages count from 1. The same number as first and last page limits the output to that page, and
// "-" sends it to standard output. A page that can't be read gives an empty string.
std::string pageText(const std::filesystem::path& pdf, int page) {
  const std::string n = std::to_string(page);
  return commandOutput("pdftotext -f " + n + " -l " + n + " '" + pdf.string() + "' - 2>/dev/null");
}

// Looks at the folder's own entries only, not inside its subfolders, and knows the files by the
// prefix MessageExport gives them.
bool leftTemporaryFiles(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().starts_with(MessageExport::temporaryPrefix)) return true;
  return false;
}

TEST_F(MessageExportTests, PrintInfoAndOperation) {
  const QPageLayout letter = MessageExport::printInfo(ExportPaper::letter());
  EXPECT_EQ(letter.fullRect(QPageLayout::Point), QRectF(0, 0, 612, 792));
  EXPECT_EQ(letter.margins(), QMarginsF(0, 0, 0, 0));
  EXPECT_EQ(letter.orientation(), QPageLayout::Portrait);
  // A4 isn't a whole number of points. Half a point of tolerance accepts a page rounded to 595 by
  // 842 as well as the exact size.
  const QRectF a4 = MessageExport::printInfo(ExportPaper::a4()).fullRect(QPageLayout::Point);
  EXPECT_NEAR(a4.width(), 595.28, 0.5);
  EXPECT_NEAR(a4.height(), 841.89, 0.5);

  // The message has no subject, so the job title checked below has to come from the file name.
  const PrintPagesView view(document(message("")), ExportPaper::letter(), false, 1000);
  // The destination decides the panels: without a path the user is asked through the print panel,
  // with one the job goes straight to that file.
  const auto printing = MessageExport::operation(view, ExportPaper::letter(), std::nullopt);
  EXPECT_TRUE(printing.showsPrintPanel);
  EXPECT_FALSE(printing.showsProgressPanel);
  EXPECT_EQ(printing.jobTitle, "note.eml");
  const auto saving = MessageExport::operation(view, ExportPaper::letter(), std::filesystem::path("/tmp/a.pdf"));
  EXPECT_FALSE(saving.showsPrintPanel);
  EXPECT_EQ(saving.savingTo, std::filesystem::path("/tmp/a.pdf"));
  EXPECT_EQ(MessageExport::attributes("Hi"), (MessageExport::Attributes{"Hi", "Letterwise"}));
}

TEST_F(MessageExportTests, WrittenPDFCarriesTitleCreatorAndEveryPage) {
  test::TempDir folder;
  struct Case {
    std::string subject;
    std::string title;
  };
  // Both rounds write the same out.pdf, so the second also checks that an existing file is
  // replaced. Its empty subject makes the title fall back to the file name.
  for (const Case& c : {Case{"Quarterly report", "Quarterly report"}, Case{"", "note.eml"}}) {
    SCOPED_TRACE(c.title);
    ParsedMessage m = longMessage(150);
    m.subject = c.subject;
    // The analysis is empty, but having one is enough for an appendix, which the last page is
    // searched for below.
    const PrintPagesView named(document(m, MessageAnalysis{}), ExportPaper::letter(), true, 1000);
    const auto pdf = folder.path() / "out.pdf";
    const int count = MessageExport::writePDF(named, ExportPaper::letter(), pdf);
    // The count has to agree in three places: what writePDF returns, what the view laid out, and
    // what pdfinfo finds in the file.
    EXPECT_EQ(count, named.pageCount());
    EXPECT_GE(count, 4);
    EXPECT_EQ(pdfField(pdf, "Title"), c.title);
    EXPECT_EQ(pdfField(pdf, "Creator"), "Letterwise");
    EXPECT_EQ(pdfField(pdf, "Pages"), std::to_string(count));
    EXPECT_EQ(pdfField(pdf, "Page size"), "612 x 792 pts (letter)");
    const std::string first = pageText(pdf, 1);
    EXPECT_NE(first.find("Exported by Letterwise on March 5, 2024"), std::string::npos);
    EXPECT_NE(first.find("Page 1 of " + std::to_string(count)), std::string::npos);
    EXPECT_NE(pageText(pdf, count).find("Appendix: Message inspector"), std::string::npos);
    EXPECT_FALSE(leftTemporaryFiles(folder.path()));
    struct stat info {};
    ASSERT_EQ(::stat(pdf.c_str(), &info), 0);
    EXPECT_NE(info.st_mode & S_IRUSR, 0u);
  }
}

TEST_F(MessageExportTests, CappedNoteOnlyOnTheLastPageAndNoLineUnderIt) {
  test::TempDir folder;
  // A thousand lines can't fit on three pages, so the cap is certain to cut the text.
  const PrintPagesView view(document(longMessage(1000)), ExportPaper::letter(), false, 3);
  const auto pdf = folder.path() / "capped.pdf";
  ASSERT_EQ(MessageExport::writePDF(view, ExportPaper::letter(), pdf), 3);
  const std::string note = "This PDF stops at 3 pages.";
  EXPECT_EQ(pageText(pdf, 1).find(note), std::string::npos);
  EXPECT_EQ(pageText(pdf, 2).find(note), std::string::npos);
  const std::string last = pageText(pdf, 3);
  EXPECT_NE(last.find(note), std::string::npos);
  // The last line the page keeps is in the PDF; the first one it leaves off is not.
  const std::string kept = view.string(3);
  const std::size_t end = kept.rfind('\n', kept.size() - 2);
  const std::string lastKept = kept.substr(end + 1, kept.size() - end - 2);
  // This is the column the view itself uses on Letter paper, so the page's text can be found again
  // in the full text and the line that follows it read off.
  const std::string text = view.document().mainText(504, 642).plainText();
  const std::size_t after = text.find(kept) + kept.size();
  const std::string firstLeft = text.substr(after, text.find('\n', after) - after);
  EXPECT_NE(last.find(lastKept + "\n"), std::string::npos) << lastKept;
  EXPECT_EQ(last.find(firstLeft + "\n"), std::string::npos) << firstLeft;
}

TEST_F(MessageExportTests, JapaneseSubjectIsWrittenInCJKGlyphs) {
  test::TempDir folder;
  const PrintPagesView view(document(message("会議のご案内", "明日の会議は十時からです。")), ExportPaper::a4(), false,
                            1000);
  const auto pdf = folder.path() / "jp.pdf";
  MessageExport::writePDF(view, ExportPaper::a4(), pdf);
  EXPECT_EQ(pdfField(pdf, "Title"), "会議のご案内");
  EXPECT_NE(pageText(pdf, 1).find("会議のご案内"), std::string::npos);
  // Text extraction goes by the character codes stored in the PDF, not by the drawn shapes, so the
  // font is checked as well. This needs an installed font with "CJK" in its name.
  EXPECT_NE(commandOutput("pdffonts '" + pdf.string() + "' 2>/dev/null").find("CJK"), std::string::npos);
}

// A name is written alike in the header block, the inspector, the terminal and the PDF:
// what is drawn as nothing or turns text around by its code point, a run of spaces by its
// length.
TEST_F(MessageExportTests, AttachmentNamesAreWrittenAlikeEverywhere) {
  struct Case {
    std::string name;
    std::string written;
  };
  // The first name is built with its length, 10, because a plain literal would end at the zero
  // byte and leave just "a". The last one shows that a single space stays as it is.
  const std::vector<Case> cases{
      {std::string("a\0.pdf.exe", 10), "a\u27E8U+0000\u27E9.pdf.exe"},
      {"\u2028name.exe", "\u27E8U+2028\u27E9name.exe"},
      {"photo.jpg\u200B.scr", "photo.jpg\u27E8U+200B\u27E9.scr"},
      {"report.pdf" + std::string(300, ' ') + ".exe", "report.pdf \u27E8300 spaces\u27E9 .exe"},
      {"invoice\u202Egpj.exe", "invoice\u27E8U+202E\u27E9gpj.exe"},
      {"tab\there.txt", "tab\u27E8U+0009\u27E9here.txt"},
      {"plain name.pdf", "plain name.pdf"},
  };
  test::TempDir folder;
  MessageRenderer::Options rendering;
  rendering.locale = "en_US";
  rendering.timeZone = newYork();
  const MessageRenderer renderer(rendering);
  const AnalysisRenderer inspector(13, "en_US", newYork());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    ParsedMessage m = message("Names");
    // The name goes into the plain list and into the evidence, so the header rows and the analysis
    // both have it to work from.
    m.attachmentNames = {c.name};
    m.evidence = MessageEvidence{};
    m.evidence->attachments.push_back(
        {c.name, "application/octet-stream", 5, false, std::nullopt, {'h', 'e', 'l', 'l', 'o'}});
    const auto analysis = MessageAnalyzer::analyze(m, std::nullopt, MailFormat::eml, AnalysisLimits::full);
    ASSERT_TRUE(analysis);

    const auto rows = renderer.headerRows(m);
    // Checked first because back() on an empty list is undefined.
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().value, c.written + " (not shown in preview)");
    EXPECT_NE(terminalText(renderer.headerBlock(m), false).find("Attached:\t" + c.written + " (not shown"),
              std::string::npos);
    const std::string section = inspector.attachmentsBody(*analysis).plainText();
    EXPECT_NE(section.find("1. \u201C" + c.written + "\u201D"), std::string::npos) << section;
    EXPECT_NE(terminalText(inspector.attachmentsBody(*analysis), true).find("1. \u201C" + c.written + "\u201D"),
              std::string::npos);

    const PrintPagesView view(document(m, analysis), ExportPaper::letter(), true, 1000);
    const auto pdf = folder.path() / "names.pdf";
    MessageExport::writePDF(view, ExportPaper::letter(), pdf);
    // Reads the whole PDF, since the inspector's numbered entry is in the appendix, while the row
    // with the size is on the first page.
    const std::string text = commandOutput("pdftotext '" + pdf.string() + "' - 2>/dev/null");
    EXPECT_NE(pageText(pdf, 1).find(c.written + " \u2014 5 bytes"), std::string::npos) << pageText(pdf, 1);
    EXPECT_NE(text.find("1. \u201C" + c.written + "\u201D"), std::string::npos) << text;
  }
}

TEST_F(MessageExportTests, FailedWritesLeaveNothingBehind) {
  test::TempDir folder;
  const PrintPagesView view(document(message("Hi")), ExportPaper::a4(), false, 1000);
  // The parent folder doesn't exist, so no file can be created at this path.
  const auto missing = folder.path() / "missing" / "out.pdf";
  try {
    MessageExport::writePDF(view, ExportPaper::a4(), missing);
    // Reached only if nothing was thrown. FAIL ends the test there, so a write that wrongly
    // succeeds can't pass unnoticed.
    FAIL() << "no failure";
  } catch (const MessageExport::Failure& failure) {
    EXPECT_EQ(failure.description, "could not write " + missing.string());
    EXPECT_STREQ(failure.what(), failure.description.c_str());
  }
  // A folder in the way: the PDF is made, then cannot take the folder's place.
  const auto inTheWay = folder.folder("taken.pdf");
  // A file inside means the folder can't be cleared away as an empty one could.
  folder.write("taken.pdf/keep", "x");
  try {
    MessageExport::writePDF(view, ExportPaper::a4(), inTheWay);
    FAIL() << "no failure";
  } catch (const MessageExport::Failure& failure) {
    EXPECT_EQ(failure.description, "could not write " + inTheWay.string());
  }
  // Covers both failures above: neither the missing folder nor the blocked name may leave a
  // half-made file here.
  EXPECT_FALSE(leftTemporaryFiles(folder.path()));
  EXPECT_TRUE(std::filesystem::is_directory(inTheWay));
}

}  // namespace
}  // namespace letterwise
