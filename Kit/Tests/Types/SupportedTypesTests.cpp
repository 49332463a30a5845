/*
 * Checks the table of supported types and what is derived from it: lookups, the open panel's list,
 * the Quick Look choice and the generated parts of the Info.plist files. Sections are first
 * compared as text, then spliced into a plist between its markers, and at last compared with the
 * plists in the repository. Several tests pick rows by index, so reordering the table changes what
 * they test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LetterwiseKit/Types/SupportedTypes.hpp"
#include "Support/TempDir.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

namespace Types = SupportedTypes;
using Section = Types::Section;

// Moves on by one character after each hit, so overlapping occurrences would count separately.
std::size_t count(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Copies each view into a string before joining, since string views cannot be added to one
// another.
std::string wrap(std::string_view before, std::string_view inside, std::string_view after) {
  return std::string(before) + std::string(inside) + std::string(after);
}

TEST(SupportedTypesTests, TableAndItsDerivedSets) {
  // The identifiers are compared in table order, which also fixes the rows used by index below: 0
  // is the Outlook message, 5 and 6 are the two mailbox types.
  EXPECT_EQ(Types::identifiers(),
            (std::vector<std::string>{"app.letterwise.outlook-msg", "app.letterwise.outlook-template",
                                      "com.apple.mail.email", "com.apple.mail.emlx", "org.ietf.mhtml",
                                      "app.letterwise.mbox", "com.apple.mail.mbox"}));
  EXPECT_EQ(Types::mailboxExtensions(), (std::set<std::string>{"mbox", "mbx"}));
  EXPECT_EQ(Types::listedMessageExtensions(), (std::set<std::string>{"msg", "oft", "eml", "emlx", "mht", "mhtml"}));
  EXPECT_EQ(Types::openedNotClaimedExtensions(), std::vector<std::string>{"dat"});
  // Both rows are mailboxes, but row 6 alone is a package.
  EXPECT_TRUE(Types::all()[6].isPackage());
  EXPECT_FALSE(Types::all()[5].isPackage());

  EXPECT_EQ(Types::type("org.ietf.mhtml")->displayName, "MIME HTML Document");
  // Identifiers are matched with their case, whereas the extension lookup below finds "MBOX" for
  // "mbox".
  EXPECT_FALSE(Types::type("ORG.IETF.MHTML"));
  EXPECT_EQ(Types::fileType("MBOX")->identifier, "app.letterwise.mbox");
  EXPECT_EQ(Types::fileType("mhtml")->identifier, "org.ietf.mhtml");
  // The extension dat can be opened but belongs to no row, so the lookup finds nothing.
  EXPECT_FALSE(Types::fileType("dat"));
  EXPECT_FALSE(Types::fileType(""));

  auto panel = Types::openPanelTypes();
  // Seven rows of the table plus a last one for dat, the extension opened but not claimed.
  ASSERT_EQ(panel.size(), 8u);
  EXPECT_EQ(panel[0].identifier, "app.letterwise.outlook-msg");
  EXPECT_EQ(panel[7].extensions, std::vector<std::string>{"dat"});
}

TEST(SupportedTypesTests, QuickLookItemOfFoldersFilesAndExtensions) {
  test::TempDir dir;
  dir.folder("Inbox.mbox");
  // The name decides: a folder, a file with a capital extension and a path that does not exist are
  // all mailboxes. The file without an extension is a message although its text begins like a
  // mailbox.
  const std::vector<std::pair<std::filesystem::path, QuickLookItem>> cases = {
      {dir.path() / "Inbox.mbox", QuickLookItem::mailbox},
      {dir.write("box.MBX", "x"), QuickLookItem::mailbox},
      {dir.write("noext", "From a\n"), QuickLookItem::message},
      {dir.write("a.eml", "x"), QuickLookItem::message},
      {dir.path() / "missing.mbox", QuickLookItem::mailbox},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(quickLookItemOf(path), expected) << path;
}

TEST(SupportedTypesTests, AppSectionListsEveryTypeAndDeclaresTheImportedOnes) {
  std::string text = Types::section(Section::app, Types::all());
  // One role for each of the seven types, but identifier declarations for just three of them.
  EXPECT_EQ(count(text, "<key>CFBundleTypeRole</key>"), 7u);
  EXPECT_EQ(count(text, "<key>UTTypeIdentifier</key>"), 3u);
  EXPECT_EQ(count(text, "<key>public.mime-type</key>"), 2u);  // the template has none
  EXPECT_EQ(count(text, "<string>Owner</string>"), 2u);
  // The section begins with its own indentation and ends at the end marker without a line break,
  // so splicing it in leaves the text after it to the plist.
  EXPECT_TRUE(text.starts_with("\t<!-- BEGIN generated"));
  EXPECT_TRUE(text.ends_with("\t<!-- END generated from SupportedTypes -->"));
  std::string expectedStart = std::string("\t") + std::string(Types::beginMarker) +
                              "\n\t<key>CFBundleDocumentTypes</key>\n\t<array>\n\t\t<dict>\n"
                              "\t\t\t<key>CFBundleTypeName</key>\n\t\t\t<string>Outlook Message</string>\n"
                              "\t\t\t<key>CFBundleTypeRole</key>\n\t\t\t<string>Viewer</string>\n"
                              "\t\t\t<key>LSHandlerRank</key>\n\t\t\t<string>Owner</string>\n"
                              "\t\t\t<key>LSItemContentTypes</key>\n\t\t\t<array>\n"
                              "\t\t\t\t<string>app.letterwise.outlook-msg</string>\n\t\t\t</array>\n\t\t</dict>\n";
  EXPECT_TRUE(text.starts_with(expectedStart)) << text;
  std::string template_ = "\t\t\t<key>UTTypeIdentifier</key>\n\t\t\t<string>app.letterwise.outlook-template</string>\n"
                          "\t\t\t<key>UTTypeDescription</key>\n\t\t\t<string>Outlook Template</string>\n"
                          "\t\t\t<key>UTTypeConformsTo</key>\n\t\t\t<array>\n\t\t\t\t<string>public.data</string>\n"
                          "\t\t\t\t<string>public.email-message</string>\n\t\t\t</array>\n"
                          "\t\t\t<key>UTTypeTagSpecification</key>\n\t\t\t<dict>\n"
                          "\t\t\t\t<key>public.filename-extension</key>\n\t\t\t\t<array>\n"
                          "\t\t\t\t\t<string>oft</string>\n\t\t\t\t</array>\n\t\t\t</dict>\n\t\t</dict>\n";
  EXPECT_NE(text.find(template_), std::string::npos) << text;

  // Works on a copy of the row, with a name holding the characters that XML reserves.
  SupportedType odd = Types::all()[0];
  odd.displayName = "Mail & <Notes>";
  std::string escaped = Types::section(Section::app, {odd});
  EXPECT_NE(escaped.find("<string>Mail &amp; &lt;Notes&gt;</string>"), std::string::npos);
}

TEST(SupportedTypesTests, QuickLookSectionIsTheListOfIdentifiers) {
  // Takes two rows that are not neighbours, to show that the list follows the rows passed in and
  // not the whole table. This section is indented by three tabs, the app section by one.
  std::string text = Types::section(Section::quickLook, {Types::all()[0], Types::all()[5]});
  EXPECT_EQ(text, "\t\t\t" + std::string(Types::beginMarker) +
                      "\n\t\t\t<key>QLSupportedContentTypes</key>\n\t\t\t<array>\n"
                      "\t\t\t\t<string>app.letterwise.outlook-msg</string>\n\t\t\t\t<string>app.letterwise.mbox</string>\n"
                      "\t\t\t</array>\n\t\t\t" +
                      std::string(Types::endMarker));
}

TEST(SupportedTypesTests, RegeneratingReplacesTheMarkedSectionOnly) {
  // The begin marker is indented by two tabs, unlike the section that replaces it, so the test
  // shows whether old indentation is left behind.
  std::string plist = wrap("<dict>\n  <key>A</key>\n\t\t",
                           wrap(Types::beginMarker, "\nold stuff\n", Types::endMarker), "\n<key>B</key>\n</dict>\n");
  std::string once = Types::regenerated(plist, Section::app, Types::all());
  EXPECT_EQ(once, "<dict>\n  <key>A</key>\n" + Types::section(Section::app, Types::all()) + "\n<key>B</key>\n</dict>\n");
  // A second run must change nothing; the comparison with the committed plists relies on this.
  EXPECT_EQ(Types::regenerated(once, Section::app, Types::all()), once);
  // The range takes in the tabs before the begin marker and stops right after the end marker, so
  // the line break there survives.
  auto [start, end] = Types::generatedRange(plist);
  EXPECT_EQ(plist.substr(start, 2), "\t\t");
  EXPECT_EQ(plist.substr(end), "\n<key>B</key>\n</dict>\n");
}

TEST(SupportedTypesTests, MarkersMissingTwiceOrOutOfOrderAreRefused) {
  std::string begin(Types::beginMarker), end(Types::endMarker);
  // In order: no markers, one alone, the two swapped, either one doubled, and a begin marker that
  // is merely similar to the real one.
  const std::vector<std::string> broken = {
      "", begin, end, end + "\n" + begin, begin + end + begin, begin + end + end, "<!-- BEGIN -->" + end,
  };
  for (const auto& plist : broken) {
    try {
      Types::regenerated(plist, Section::quickLook, Types::all());
      // Reached only when nothing was thrown. Another type of exception is not caught here and
      // fails the test through the framework.
      ADD_FAILURE() << plist;
    } catch (const Types::MarkerError& error) {
      EXPECT_EQ(error.description,
                "the plist must hold the generated section's begin and end markers exactly once, in that order");
    }
  }
  // Markers with nothing between them are valid, so a new plist can start out with an empty
  // section.
  EXPECT_NO_THROW(Types::generatedRange(begin + end));
}

// The Info.plist files in the repository hold what the table makes of them now.
TEST(SupportedTypesTests, CommittedInfoPlistsAreUpToDate) {
  // Going through all sections brings a newly added one under this check without a change here.
  for (Section section : allCases<Section>()) {
    // A plist that cannot be opened makes readFixture throw, which fails the test instead of
    // passing over the section.
    Bytes bytes = test::readFixture(test::sourceDir() / Types::path(section));
    std::string plist(bytes.begin(), bytes.end());
    // Regenerating the committed text must give back the same text. A change to the table or to
    // the section format therefore fails here until the plists are regenerated.
    EXPECT_EQ(Types::regenerated(plist, section, Types::all()), plist)
        << Types::path(section) << " is stale: run scripts/supported-types";
  }
}

}  // namespace
}  // namespace letterwise
