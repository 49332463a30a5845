/*
 * Holds the shortcuts as one table, built on first use, and writes it out as a Markdown section
 * for the user guide. groups() hands out the shared table and all() a flat copy of it, while
 * markdown() formats whatever groups it is given. regenerated() puts the section for the shared
 * table in place of the one between the guide's two markers.
 */
#include "LetterwiseKit/Help/KeyboardShortcuts.hpp"

#include "LetterwiseKit/Platform/LinuxWording.hpp"

namespace letterwise::KeyboardShortcuts {
namespace {

// For the wordings that depend on the platform; the copy lets the table own its text.
std::string text(std::string_view original) { return std::string(onLinux(original)); }

// Linux has no application-wide Hide command and no Space-bar preview in its file managers,
// so those two rows are left out. The sidebar takes F9, as side panes do in the desktop's own
// applications: Meta is the Super key here, which the desktop keeps for itself. Help is F1,
// as there too; Ctrl+M minimizes in few of them, so it is not marked as standard.
std::vector<KeyboardShortcutGroup> makeGroups() {
  using S = KeyboardShortcut;
  // The two flags are standard, then inMenu, and swapping them would still compile: Esc with true,
  // false is standard but no menu command. Keys and texts go into Markdown cells unescaped, so a
  // vertical bar in one would split its cell.
  return {
      {"Opening",
       {
           S("Ctrl+O", "Open a message, a mailbox or several at once", true, true),
           S("Ctrl+Shift+O", "Open a folder of messages", false, true),
           S("Ctrl+Alt+O", "Add messages, mailboxes or folders to this window", false, true),
           S("Ctrl+N", "A new, empty window", true, true),
           S("Ctrl+W", "Close the window", true, true),
       }},
      {"Finding your way",
       {
           S("Ctrl+F", "Search the mailbox", true, true),
           S("Esc", "In the search field: clear the search and go back to the list", true, false),
           S("↑ ↓", "Move through the messages in the list", true, false),
           S("Tab", "Move between the sidebar, the list, the search field and the message", true, false),
           S("F9", "Hide or show the sidebar", true, true),
       }},
      {"Reading",
       {
           S("Ctrl+Alt+E", "Expand every section of the message inspector", false, true),
           S("Ctrl+Alt+C", "Collapse every section of the message inspector", false, true),
           S("Ctrl+Z", "Undo (in a text field)", true, true),
           S("Ctrl+Shift+Z", "Redo", true, true),
           S("Ctrl+X", "Cut", true, true),
           S("Ctrl+C", "Copy the selected text", true, true),
           S("Ctrl+V", "Paste", true, true),
           S("Ctrl+A", "Select all the text", true, true),
       }},
      {"Printing",
       {
           S("Ctrl+P", "Print the message shown (File ▸ Print…)", true, true),
           S("Ctrl+Shift+E", "Save the message shown as a PDF (File ▸ Export as PDF…)", false, true),
       }},
      {"Letterwise",
       {
           S("F1", "Open this guide", true, true),
           S("Ctrl+,", "Settings", true, true),
           S("Ctrl+M", text("Minimize the window to the Dock"), false, true),
           S("Ctrl+Q", "Quit Letterwise", true, true),
       }},
      {text("In Finder"),
       {
           S("Enter", "Open the selected file in the app that opens it", true, false),
       }},
  };
}

}  // namespace

const std::vector<KeyboardShortcutGroup>& groups() {
  // Built once, on the first call, even when threads race for it; callers can keep the reference.
  static const std::vector<KeyboardShortcutGroup> table = makeGroups();
  return table;
}

std::vector<KeyboardShortcut> all() {
  std::vector<KeyboardShortcut> shortcuts;
  for (const auto& group : groups()) shortcuts.insert(shortcuts.end(), group.shortcuts.begin(), group.shortcuts.end());
  return shortcuts;
}

// The note below quotes this word to explain it, so the two must be changed together.
std::string_view standardMark() { return onLinux("macOS"); }

std::string_view standardNote() { return onLinux("“macOS” marks a shortcut that does the same in every Mac app."); }

std::string_view mark(const KeyboardShortcut& shortcut) { return shortcut.standard ? standardMark() : ""; }

std::string markdown(const std::vector<KeyboardShortcutGroup>& groups) {
  std::string out(beginMarker);
  // Puts the line feed in front of each line, which is why the section neither starts nor ends
  // with one.
  auto line = [&out](std::string_view text) { out.append("\n").append(text); };
  for (const auto& group : groups) {
    // The empty line ends the table of the group before; without it Markdown would read the title
    // as another row. The one before the closing note does the same.
    line("");
    line("**" + group.title + "**");
    line("");
    // The third column, for the mark, has no heading.
    line("| Keys | What it does | |");
    line("| --- | --- | --- |");
    for (const auto& shortcut : group.shortcuts)
      line("| " + shortcut.keys + " | " + shortcut.what + " | " + std::string(mark(shortcut)) + " |");
  }
  line("");
  line(standardNote());
  line(endMarker);
  return out;
}

// Both markers are checked before any output is built, so a damaged guide gives an exception and
// never a partial text.
std::string regenerated(std::string_view guide) {
  auto begin = guide.find(beginMarker);
  if (begin == std::string_view::npos)
    throw MarkerError("no begin marker (" + std::string(beginMarker.substr(0, 40)) + "…)");
  // The search starts behind the begin marker, so an end marker earlier in the guide is ignored.
  auto end = guide.find(endMarker, begin + beginMarker.size());
  if (end == std::string_view::npos) throw MarkerError("no end marker after the begin marker");
  std::string out(guide.substr(0, begin));
  out += markdown(groups());
  // Skips the old end marker, since markdown() has already written a new one. Running this on its
  // own result therefore gives the same text again.
  out += guide.substr(end + endMarker.size());
  return out;
}

}  // namespace letterwise::KeyboardShortcuts
