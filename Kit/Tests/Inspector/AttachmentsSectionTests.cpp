/*
 * Checks the attachments section: the rows for each attachment, its badge, colours and warning
 * boxes, the member list of an archive, and the cap on how many attachments are listed. Tests
 * build reports by hand and pass them through analysed(), which adds the flags that
 * MessageAnalyzer derives from each report. The rendered body is then compared as lines of text,
 * and through attributes found by searching for a piece of that text. Flags are the link between
 * the two sides, so some tests remove or alter them while leaving the reports untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Inspector/InspectorFixtures.hpp"
#include "LetterwiseKit/Analysis/FlagRules.hpp"

namespace letterwise {
namespace {

using namespace InspectorFixtures;
using Family = DetectedType::Family;

// Builds a report with the fewest fields a row needs. An empty declared type is rendered as
// "none", and the fixed size gives "120 bytes" unless a test overwrites it.
AttachmentReport report(std::string filename, DetectedType detected, std::string declaredType = "") {
  AttachmentReport report;
  report.filename = std::move(filename);
  report.declaredType = std::move(declaredType);
  report.detected = std::move(detected);
  report.size = 120;
  return report;
}

// The last value says whether the type was found from a signature. True is rendered as "(from its
// bytes)", false as "(no file signature; a guess)".
const DetectedType pdf{Family::pdf, "PDF document", true};
const DetectedType program{Family::executable, "Windows program (PE)", true};

// The analysis of the reports with every flag the rules give them, as the analyzer raises them.
MessageAnalysis analysed(std::vector<AttachmentReport> reports) {
  MessageAnalysis analysis;
  analysis.attachments = std::move(reports);
  // The loop has to read analysis.attachments, because reports was moved from on the line above.
  // Flags end up grouped by attachment, and in the rules' order within each group.
  for (const auto& attachment : analysis.attachments)
    for (auto& flag : MessageAnalyzer::attachmentFlags(attachment)) analysis.flags.push_back(std::move(flag));
  return analysis;
}

// The pointer is null if no colour is set at that place, and callers dereference it directly, so
// the needle must lie in coloured text.
const Color* colourAt(const StyledText& text, std::string_view needle) {
  return text.get<Color>(TextKey::foregroundColor, offsetOf(text, needle));
}

TEST(AttachmentsSectionTests, NoAttachmentsIsOneNote) {
  const StyledText body = renderer().attachmentsBody(MessageAnalysis{});
  EXPECT_EQ(body.plainText(), "No attachments.\n");
  EXPECT_TRUE(body.get<Font>(TextKey::font, 0)->italic);
  EXPECT_EQ(paragraphAt(body, 0).firstLineHeadIndent, 16);
}

TEST(AttachmentsSectionTests, HeadingsAndRows) {
  // The three reports cover the three outcomes of the SHA-256 row: a hash, a note saying why there
  // is none, and neither, which reads "not hashed". The sizes 999 and 1000 sit on either side of
  // the change to KB.
  AttachmentReport first = report("notes.txt", {Family::text, "Plain text", false}, "text/plain");
  first.sha256 = std::string(64, 'a');
  first.size = 999;
  AttachmentReport second = report("photo.png", {Family::image, "PNG image", true}, "image/png");
  second.hashNote = "not hashed in the preview (attachment limit reached)";
  second.size = 1000;
  AttachmentReport third = report("invoice.pdf", pdf);
  third.inline_ = true;
  const StyledText body = renderer().attachmentsBody(analysed({first, second, third}));

  EXPECT_EQ(lines(body), (std::vector<std::string>{
                             "1. “notes.txt”",
                             "Size:\t999 bytes",
                             "Declared type:\ttext/plain",
                             "Content:\tPlain text (no file signature; a guess)",
                             "SHA-256:\t" + std::string(64, 'a'),
                             "2. “photo.png”",
                             "Size:\t1 KB (1,000 bytes)",
                             "Declared type:\timage/png",
                             "Content:\tPNG image (from its bytes)",
                             "SHA-256:\tnot hashed in the preview (attachment limit reached)",
                             "3. “invoice.pdf” (inline)",
                             "Size:\t120 bytes",
                             "Declared type:\tnone",
                             "Content:\tPDF document (from its bytes)",
                             "SHA-256:\tnot hashed",
                         }));

  const std::size_t heading = offsetOf(body, "3. “invoice.pdf”");
  EXPECT_EQ(*body.get<Font>(TextKey::font, heading), Font::system(12, FontWeight::semibold));
  EXPECT_EQ(paragraphAt(body, heading).spacingBefore, 8);
  EXPECT_EQ(paragraphAt(body, heading).firstLineHeadIndent, 16);
  // Offset 9 in " (inline)\n" is the line break itself, so this checks that the heading's semibold
  // font has ended by then.
  EXPECT_EQ(*body.get<Font>(TextKey::font, offsetOf(body, " (inline)\n") + 9), Font::system(12));

  const std::size_t size = offsetOf(body, "Size:");
  EXPECT_EQ(paragraphAt(body, size).firstLineHeadIndent, 32);
  // Rows under a heading start at 32 and keep the usual label width of 110, so values begin at
  // 142.
  EXPECT_EQ(paragraphAt(body, size).headIndent, 142);
  EXPECT_EQ(paragraphAt(body, size).tabStop, 142);
  EXPECT_EQ(*body.get<Font>(TextKey::font, offsetOf(body, "aaaa")), Font::monospaced(11));
  EXPECT_EQ(*body.get<Font>(TextKey::font, offsetOf(body, "not hashed in")), Font::system(12));
  // The line break in the needle matters: without it, the search would also match the second
  // attachment's "not hashed in the preview".
  EXPECT_EQ(*body.get<Font>(TextKey::font, offsetOf(body, "not hashed\n")), Font::system(12));
  for (std::string_view value : {"text/plain", "Plain text", "PDF document"})
    EXPECT_EQ(*colourAt(body, value), Color{ColorToken::label}) << value;
}

TEST(AttachmentsSectionTests, ArchiveListing) {
  auto members = [](int count) {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) names.push_back("m" + std::to_string(i) + ".txt");
    return names;
  };
  // Joins the names with commas in the way the row is expected to, so the cases below only spell
  // out the endings.
  auto listed = [&](int count) {
    std::string text;
    for (const auto& name : members(count)) text += (text.empty() ? "" : ", ") + name;
    return text;
  };
  struct Case {
    int members;
    bool truncated;
    bool encrypted;
    std::string expected;
  };
  // At most 20 members are listed. With 21 the list is cut and the ending added although the
  // report isn't marked as truncated. A truncated report gets the same ending with only three
  // names, since the report itself is then incomplete. The password note comes last.
  const Case cases[] = {
      {20, false, false, listed(20)},
      {21, false, false, listed(20) + " … (more not listed)"},
      {3, true, true, listed(3) + " … (more not listed) — some members are password-protected"},
      {2, false, true, listed(2) + " — some members are password-protected"},
  };
  for (const auto& c : cases) {
    AttachmentReport archive = report("files.zip", {Family::zip, "ZIP archive", true}, "application/zip");
    archive.archiveMembers = members(c.members);
    archive.archiveMembersTruncated = c.truncated;
    archive.archiveHasEncryptedMembers = c.encrypted;
    const auto all = lines(renderer().attachmentsBody(analysed({archive})));
    // The archive row is the last line here, as these plain .txt members bring no warning box
    // after it.
    EXPECT_EQ(all.back(), "Archive holds:\t" + c.expected) << c.members;
  }

  AttachmentReport hidden = report("a.zip", {Family::zip, "ZIP archive", true});
  // U+202E reverses the display direction, so the raw name would look as if it ended in "jpg". The
  // row has to show the code point instead.
  hidden.archiveMembers = {"dir/\u202Egpj.exe"};
  const auto all = lines(renderer().attachmentsBody(analysed({hidden})));
  EXPECT_NE(std::find(all.begin(), all.end(), "Archive holds:\tdir/⟨U+202E⟩gpj.exe"), all.end());
}

TEST(AttachmentsSectionTests, ProgramWithAMismatchIsRedWithItsBadge) {
  const MessageAnalysis analysis = analysed({report("invoice.pdf.exe", program, "application/pdf")});
  std::vector<Flag::Kind> kinds;
  for (const auto& flag : analysis.flags) kinds.push_back(flag.kind);
  // The flags are pinned before anything is rendered, so a change in the rules fails here and
  // isn't mistaken for a rendering fault.
  ASSERT_EQ(kinds, (std::vector<Flag::Kind>{Flag::Kind::attachmentExecutable, Flag::Kind::attachmentDoubleExtension,
                                            Flag::Kind::attachmentTypeMismatch}));

  const StyledText body = renderer().attachmentsBody(analysis);
  const auto all = lines(body);
  // Three flags were raised, yet the heading carries one badge, the one for the program.
  EXPECT_EQ(all.front(), "1. “invoice.pdf.exe”   ⚠︎ Program ");
  EXPECT_EQ(*colourAt(body, "Windows program"), Color{ColorToken::runsCode});
  // Each value is coloured by the flag that concerns it: the detected type by the program flag,
  // the declared type by the milder mismatch flag.
  EXPECT_EQ(*colourAt(body, "application/pdf"), Color{ColorToken::suspicious});

  const std::size_t badge = offsetOf(body, " ⚠︎ Program ");
  EXPECT_EQ(*body.get<Color>(TextKey::foregroundColor, badge), Color{ColorToken::runsCode});
  EXPECT_EQ(*body.get<Color>(TextKey::backgroundColor, badge), Color{ColorToken::runsCodeTint});
  EXPECT_EQ(*body.get<Font>(TextKey::font, badge), Font::system(11, FontWeight::semibold));
  EXPECT_EQ(paragraphAt(body, badge).spacingBefore, 8);

  // One box per shown flag, in the rules' order, at twice the indent.
  std::size_t boxes = 0;
  for (const auto& flag : analysis.flags) {
    // The first 40 characters of the sentence are enough to find its box in the body.
    const std::size_t at = offsetOf(body, flag.sentence.substr(0, 40));
    const auto& blocks = paragraphAt(body, at).textBlocks;
    // An ASSERT, because blocks[0] is read next and would be out of range for a paragraph without
    // a box.
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].margin.left, 32);
    ++boxes;
  }
  EXPECT_EQ(boxes, 3u);
  // Five lines for the heading, size, declared type, content and SHA-256, plus one for each of the
  // three boxes.
  EXPECT_EQ(all.size(), 5u + 3u);
}

TEST(AttachmentsSectionTests, OnlyFlagsTheAnalysisRaisedAreShown) {
  MessageAnalysis analysis = analysed({report("setup.exe", program, "application/pdf")});
  // The report still describes a program with a mismatched type. With the flags gone, badge,
  // colours and boxes must go too, leaving the five plain lines.
  analysis.flags.clear();
  const StyledText body = renderer().attachmentsBody(analysis);
  EXPECT_EQ(lines(body).front(), "1. “setup.exe”");
  EXPECT_EQ(*colourAt(body, "Windows program"), Color{ColorToken::label});
  EXPECT_EQ(*colourAt(body, "application/pdf"), Color{ColorToken::label});
  EXPECT_EQ(lines(body).size(), 5u);

  // The same kind with another sentence is another flag.
  analysis = analysed({report("setup.exe", program)});
  // Without this check an empty flag list would leave the loop nothing to alter, and the test
  // would pass without proving anything.
  ASSERT_FALSE(analysis.flags.empty());
  // Only the sentence changes and the kind stays, so a flag must match in both before it counts as
  // this attachment's own.
  for (auto& flag : analysis.flags) flag.sentence += " (another attachment)";
  EXPECT_EQ(lines(renderer().attachmentsBody(analysis)).front(), "1. “setup.exe”");
}

TEST(AttachmentsSectionTests, AttachmentsStopAtTheCapWithANote) {
  std::vector<AttachmentReport> reports;
  // 252 reports are two more than the cap of 250, which gives the "2 more" in the closing note.
  for (int i = 0; i < 252; ++i) reports.push_back(report("f" + std::to_string(i) + ".exe", program));
  const MessageAnalysis analysis = analysed(reports);
  const std::vector<std::string> shown = lines(renderer().attachmentsBody(analysis));
  // File names count from 0 and headings from 1, so f249.exe is the 250th and the last one listed.
  EXPECT_NE(std::find(shown.begin(), shown.end(), "250. “f249.exe”   ⚠︎ Program "), shown.end());
  EXPECT_EQ(
      std::count_if(shown.begin(), shown.end(), [](const std::string& line) { return line.ends_with("Program "); }),
      250);
  EXPECT_EQ(shown.back(), "2 more attachments are not listed.");
  // The warnings of the attachments left out are left out with them.
  EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                          [](const std::string& line) { return line.find("f250") != std::string::npos; }),
            0);
}

TEST(AttachmentsSectionTests, BadgesAndColoursFollowEachKind) {
  AttachmentReport image = report("disk.dmg", {Family::diskImage, "Apple disk image", true});
  AttachmentReport macros = report("budget.xlsm", {Family::spreadsheet, "Excel workbook", true});
  // Macro evidence gets a row of its own, with the text as given, and that row takes the colour of
  // the macro flag.
  macros.macroEvidence = "contains a VBA macro storage";
  AttachmentReport archive = report("tools.zip", {Family::zip, "ZIP archive", true});
  // The archive's own type is harmless here. The program among its members brings the badge and
  // colours the member list.
  archive.archiveMembers = {"run.exe"};
  const MessageAnalysis analysis = analysed({image, macros, archive});
  const StyledText body = renderer().attachmentsBody(analysis);

  EXPECT_EQ(*colourAt(body, "Apple disk image"), Color{ColorToken::suspicious});
  EXPECT_NE(body.plainText().find("1. “disk.dmg”   ⚑ Disk image \n"), std::string::npos);
  EXPECT_EQ(*colourAt(body, "contains a VBA"), Color{ColorToken::runsCode});
  EXPECT_NE(body.plainText().find("2. “budget.xlsm”   ⚠︎ Macros \n"), std::string::npos);
  EXPECT_NE(body.plainText().find("Macros:\tcontains a VBA macro storage\n"), std::string::npos);
  EXPECT_EQ(*colourAt(body, "run.exe"), Color{ColorToken::runsCode});
  EXPECT_NE(body.plainText().find("3. “tools.zip”   ⚠︎ Holds a program \n"), std::string::npos);
}

}  // namespace
}  // namespace letterwise
