/*
 * Checks the table of keyboard shortcuts and the section of the user guide generated from it. The
 * table is read through groups() and all(), markdown() turns groups into text between two markers,
 * and regenerated() puts that text in place of the old section of a guide. A guide whose markers
 * are absent or in the wrong order raises a MarkerError, which errorOf() turns into a string to
 * compare.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "LetterwiseKit/Help/KeyboardShortcuts.hpp"

namespace letterwise {
namespace {

namespace KS = KeyboardShortcuts;

// An empty result means the guide was accepted. Other exceptions pass through and fail the test.
std::string errorOf(std::string_view guide) {
  try {
    KS::regenerated(guide);
  } catch (const KS::MarkerError& error) {
    return error.what();
  }
  return "";
}

TEST(KeyboardShortcutsTests, TheTableHoldsTheLinuxShortcutsInTheirGroups) {
  std::vector<std::size_t> sizes;
  for (const auto& group : KS::groups()) sizes.push_back(group.shortcuts.size());
  // The sizes add up to the 25 that all() must return, so a new shortcut changes both numbers.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{5, 5, 8, 2, 4, 1}));
  EXPECT_EQ(KS::all().size(), 25u);
  EXPECT_EQ(KS::all().front(), KeyboardShortcut("Ctrl+O", "Open a message, a mailbox or several at once", true, true));
  EXPECT_EQ(KS::groups().back().title, "In the file manager");
  EXPECT_EQ(KS::groups()[1].shortcuts.back(), KeyboardShortcut("F9", "Hide or show the sidebar", true, true));
  EXPECT_EQ(KS::groups().back().shortcuts[0].keys, "Enter");
  // Neither the keys nor the descriptions may carry over terms from macOS.
  for (const auto& shortcut : KS::all()) {
    // Meta is the Super key, which the desktop keeps for itself.
    for (std::string_view symbol : {"⌘", "⇧", "⌥", "⌃", "Meta"})
      EXPECT_EQ(shortcut.keys.find(symbol), std::string::npos) << shortcut.keys;
    EXPECT_EQ(shortcut.what.find("Dock"), std::string::npos);
    EXPECT_NE(shortcut.what, "Hide Letterwise");
  }
  EXPECT_EQ(KS::standardMark(), "standard");
  EXPECT_EQ(KS::standardNote(), "“standard” marks a shortcut that does the same in most Linux apps.");
}

// "standard" is a promise that the keys do the same in most Linux applications; help is F1
// there, and neither Ctrl+? nor Ctrl+M is the desktop's own.
TEST(KeyboardShortcutsTests, OnlyTheDesktopsOwnKeysAreMarkedStandard) {
  struct Case {
    const char* keys;
    std::optional<bool> standard;  // none: not in the table
  };
  const Case cases[] = {{"F1", true}, {"Ctrl+W", true}, {"Ctrl+Q", true}, {"Ctrl+M", false}, {"Ctrl+?", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // Kept in a local so that begin(), end() and the iterator found belong to one container, even
    // if all() builds a new one on every call.
    const auto all = KS::all();
    const auto found = std::find_if(all.begin(), all.end(), [&](const auto& s) { return s.keys == c.keys; });
    // Has to be an ASSERT: when an expected shortcut is missing it leaves the test before found,
    // then equal to end(), is dereferenced.
    ASSERT_EQ(found != all.end(), c.standard.has_value());
    if (c.standard) {
      EXPECT_EQ(found->standard, *c.standard);
    }
  }
}

TEST(KeyboardShortcutsTests, TheMarkdownSectionHasOneTablePerGroupBetweenTheMarkers) {
  const std::string text = KS::markdown(KS::groups());
  EXPECT_TRUE(text.starts_with(std::string(KS::beginMarker) +
                               "\n\n**Opening**\n\n| Keys | What it does | |\n| --- | --- | --- |\n"));
  EXPECT_NE(text.find("\n| Ctrl+O | Open a message, a mailbox or several at once | standard |\n"), std::string::npos);
  // A shortcut that isn't standard keeps its third cell, empty, so that the row has as many
  // columns as the heading.
  EXPECT_NE(text.find("\n| Ctrl+Shift+O | Open a folder of messages |  |\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\n\n" + std::string(KS::standardNote()) + "\n" + std::string(KS::endMarker)));
  // Without groups the markers and the note remain, so the result can still be found and
  // regenerated.
  EXPECT_EQ(KS::markdown({}), std::string(KS::beginMarker) + "\n\n" + std::string(KS::standardNote()) + "\n" +
                                  std::string(KS::endMarker));
}

TEST(KeyboardShortcutsTests, RegeneratingReplacesOnlyTheSectionBetweenTheMarkers) {
  const std::string guide = "# Guide\n\nBefore.\n\n" + std::string(KS::beginMarker) + "\nold table\n" +
                            std::string(KS::endMarker) + "\n\nAfter.\n";
  const std::string once = KS::regenerated(guide);
  EXPECT_EQ(once, "# Guide\n\nBefore.\n\n" + KS::markdown(KS::groups()) + "\n\nAfter.\n");
  // A second run must change nothing, which requires the generated text to contain both markers
  // itself.
  EXPECT_EQ(KS::regenerated(once), once);

  // The message quotes the marker shortened, not in full.
  EXPECT_EQ(errorOf("# Guide\n"), "no begin marker (<!-- BEGIN generated from Kit/Sources/Le…)");
  // Both markers are present but reversed. The end is looked for after the beginning, so this one
  // doesn't count.
  EXPECT_EQ(errorOf(std::string(KS::endMarker) + "\n" + std::string(KS::beginMarker) + "\n"),
            "no end marker after the begin marker");
  EXPECT_EQ(errorOf(guide), "");
}

}  // namespace
}  // namespace letterwise
