/*
 * Builds compound files from lists of child nodes and checks two readers of them:
 * OLEDirectory::names, which returns the entry names up to a limit and an empty list for a file it
 * refuses, and FileSniffer::detect, which tells the kind of file. The last test runs both over
 * corpus files when there are some.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Attachments/FileSniffer.hpp"
#include "LetterwiseKit/Containers/OLEDirectory.hpp"
#include "Support/CompoundFileWriter.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

using F = DetectedType::Family;
using test::CfbNode;

Bytes compound(std::vector<CfbNode> children) {
  return test::writeCompoundFile(CfbNode::folder(u"Root Entry", std::move(children))).bytes;
}

TEST(OLEDirectoryTests, ListsNamesRootFirstInTreeOrder) {
  Bytes file = compound({CfbNode::folder(u"Macros", {CfbNode::stream(u"VBA", Bytes{1})}),
                         CfbNode::stream(u"WordDocument", Bytes(10, 0))});
  auto names = OLEDirectory::names(file, 5000);
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names.front(), "Root Entry");
  // Names come back as stored: no case folding, no filtering.
  for (const char* name : {"Macros", "VBA", "WordDocument"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  // The limit counts the root too, so 2 gives the root and one more name.
  EXPECT_EQ(OLEDirectory::names(file, 2).size(), 2u);
}

TEST(OLEDirectoryTests, RefusedFilesHaveNoNames) {
  // The signature is right but the rest of the header is zero, so the file is refused for what
  // follows the signature. The result is an empty list, not an exception.
  Bytes header(600, 0);
  const std::string magic = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
  std::copy(magic.begin(), magic.end(), header.begin());
  EXPECT_TRUE(OLEDirectory::names(header, 5000).empty());
  EXPECT_TRUE(OLEDirectory::names(Bytes(100, 0xD0), 5000).empty());
  EXPECT_TRUE(OLEDirectory::names(ByteView{}, 5000).empty());
}

TEST(OLEDirectoryTests, CompoundFileKinds) {
  struct Case {
    std::string what;
    std::vector<CfbNode> children;
    F family;
    std::string label;
  };
  // Each stream holds one zero byte, so the kind can come from the names alone.
  auto s = [](std::u16string name) { return CfbNode::stream(std::move(name), Bytes{0}); };
  // The summary stream alone does not make an installer; it takes a second name such as MSI beside
  // it, or the file stays a plain OLE compound file.
  const std::vector<Case> cases{
      {"word", {s(u"WordDocument"), s(u"1Table")}, F::wordDocument, "Word 97\u20132003 document"},
      {"excel workbook", {s(u"Workbook")}, F::spreadsheet, "Excel 97\u20132003 workbook"},
      {"excel 5 book", {s(u"BOOK")}, F::spreadsheet, "Excel 97\u20132003 workbook"},
      {"powerpoint", {s(u"PowerPoint Document")}, F::presentation, "PowerPoint 97\u20132003 presentation"},
      {"outlook", {s(u"__substg1.0_0037001F"), s(u"__properties_version1.0")}, F::outlookMessage,
       "Outlook message (.msg)"},
      {"installer", {s(u"\u0005SummaryInformation"), s(u"!_StringData")}, F::executable,
       "Windows Installer package (MSI)"},
      {"installer by name", {s(u"\u0005SummaryInformation"), s(u"MSI")}, F::executable,
       "Windows Installer package (MSI)"},
      {"summary alone", {s(u"\u0005SummaryInformation")}, F::office, "OLE compound file"},
      {"other", {s(u"Contents")}, F::office, "OLE compound file"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FileSniffer::detect(compound(c.children)), (DetectedType{c.family, c.label, true})) << c.what;
}

TEST(OLEDirectoryTests, CorpusOutlookFilesAreOutlookMessages) {
  auto files = test::corpusFiles({".msg", ".oft"});
  if (files.empty()) GTEST_SKIP() << "no corpus";
  int compoundFiles = 0;
  for (const auto& path : files) {
    Bytes bytes = test::readFixture(path);
    if (bytes.size() < 8 || bytes[0] != 0xD0 || bytes[1] != 0xCF) continue;  // MIME text saved as .msg
    ++compoundFiles;
    auto names = OLEDirectory::names(bytes, 5000);
    auto detected = FileSniffer::detect(bytes);
    // A refused directory gives no names, and such a file is not held to the family.
    if (!names.empty()) {
      EXPECT_EQ(detected.family, F::outlookMessage) << path;
    }
  }
  // Fails if every file was skipped, when the loop would have checked nothing.
  EXPECT_GT(compoundFiles, 0);
}

}  // namespace
}  // namespace letterwise
