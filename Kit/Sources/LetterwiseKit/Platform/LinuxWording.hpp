#pragma once

// The system's words that would be false on Linux because they name something only macOS
// has, beside the nearest true Linux wording. Every such rewording is in this one table.

#include <array>
#include <string_view>

namespace letterwise {

struct Rewording {
  std::string_view original;
  std::string_view onLinux;
};

inline constexpr auto linuxRewordings = std::to_array<Rewording>({
    {"macOS didn’t let Letterwise read it", "The system didn’t let Letterwise read it"},
    {"Letterwise stopped reading this file to keep your Mac safe.",
     "Letterwise stopped reading this file to keep your computer safe."},
    {"macOS stopped Letterwise from reading the file. It may be locked, or its folder may have been moved "
     "somewhere Letterwise can’t see.",
     "The system stopped Letterwise from reading the file. It may be locked, or its folder may have been moved "
     "somewhere Letterwise can’t see."},
    {"; the Space bar preview shows emails up to ", "; the preview shows emails up to "},
    {"Quick Look shows the list and the first message. Open in Letterwise to read the rest.",
     "This preview shows the list and the first message. Open in Letterwise to read the rest."},
    {"Quick Look shows the list and the message. Open in Letterwise to work with it.",
     "This preview shows the list and the message. Open in Letterwise to work with it."},
    {"Quick Look shows the list and the first message. Open in Letterwise to read the other one.",
     "This preview shows the list and the first message. Open in Letterwise to read the other one."},
    // Followed by the number of the other emails and a full stop.
    {"Quick Look shows the list and the first message. Open in Letterwise to read the other ",
     "This preview shows the list and the first message. Open in Letterwise to read the other "},
    {"macOS didn’t let Letterwise write the file there, or the disk is full.",
     "The system didn’t let Letterwise write the file there, or the disk is full."},
    {"Choose another folder, or use File ▸ Print… and its Save as PDF.",
     "Choose another folder, or use File ▸ Print… and print to a PDF file."},
    {"Files on this Mac only.", "Files on this computer only."},
    {"Or select a file in Finder and press Space.", "Or preview a single file with letterwise-preview."},
    {"Choose messages or mailboxes to open (⌘O)", "Choose messages or mailboxes to open (Ctrl+O)"},
    {"Choose a folder of messages to open (⇧⌘O)", "Choose a folder of messages to open (Ctrl+Shift+O)"},
    {"Search these messages (⌘F)", "Search these messages (Ctrl+F)"},
    // The keyboard shortcuts' mark for keys that do the same everywhere, its note and its
    // spoken name.
    {"macOS", "standard"},
    {"“macOS” marks a shortcut that does the same in every Mac app.",
     "“standard” marks a shortcut that does the same in most Linux apps."},
    {"the same in every Mac app", "the same in most Linux apps"},
    {"Minimize the window to the Dock", "Minimize the window"},
    {"In Finder", "In the file manager"},
    {"Including the Quick Look preview and the message parser.", "Including the preview and the message parser."},
    // No update check runs here: the distribution's packages bring new versions.
    {"Once a day while Letterwise is open. Sends only its name and version.",
     "Your distribution’s package manager keeps Letterwise up to date."},
    {"Your email never leaves this Mac. Only the update check connects.",
     "Your email never leaves this computer. Only the update check connects."},
    {"To uninstall Letterwise, drag it to the Trash. Finder asks for an administrator password if it needs "
     "one.\n\nOrganizations can run the full uninstall script instead, which also removes Letterwise's data for "
     "every user on this Mac. It needs administrator rights and is installed at:",
     "To uninstall Letterwise, run its uninstall script, with administrator rights if Letterwise was installed "
     "for all users. It removes everything Letterwise installed and is found at:"},
    {"Show in Finder", "Show in File Manager"},
    {"In Letterwise’s windows. The Space bar preview remembers its own.",
     "In Letterwise’s windows. The preview remembers its own."},
    {"Stopped to keep your Mac safe", "Stopped to keep your computer safe"},
    // The .eml choice's status line.
    {"Waiting for your answer in macOS’s dialog…", "Changing the app for .eml files…"},
    // After the double-click sentence.
    {" macOS didn’t make the change. Try again, or use Get Info in Finder.",
     " The system didn’t make the change. Try again, or use Open With in your file manager."},
    {"In Finder, select an .eml file and choose File ▸ Get Info ▸ Open with ▸ Change All…",
     "In your file manager, select an .eml file and choose Properties ▸ Open With."},
    {"Space still shows Apple Mail’s preview.", "Space still shows the file manager’s preview."},
    {"macOS didn’t allow the change. Try again, or restart your Mac first.",
     "The system didn’t allow the change. Try again, or restart your computer first."},
    {"macOS didn’t answer in time. Try again.", "The system didn’t answer in time. Try again."},
    // The settings' .eml panes. No file manager previews with Letterwise, so the preview pane
    // is named after what it sets.
    {"Quick Look", "Preview"},
    {"Space bar preview:", "Preview:"},
    {"Space bar preview", "Preview"},
    {"Switching the Space bar preview", "Switching the preview"},
    {"Switching the Space bar preview…", "Switching the preview…"},
    {"Space bar preview changed.", "Preview changed."},
    {"The Space bar preview may not have changed.", "The preview may not have changed."},
    // No preview can be switched here, so the choice sets double-click alone.
    {"Sets double-click and the Space bar preview. macOS asks to confirm.",
     "Sets the app that opens .eml files when you double-click them."},
    {"Quick Look’s “Open with” shows your double-click app.",
     "Open With in your file manager shows your double-click app."},
    {"macOS will ask you to confirm", "This changes the app for all .eml files"},
    // The explanation's sentence up to the application's name, which a closing quotation mark
    // and a full stop follow on Linux.
    {"Next, macOS shows its own dialog asking whether all .eml documents should open with “",
     "All .eml documents will open with “"},
    {"You can change this back here at any time, or in Finder with File ▸ Get Info ▸ Open with.",
     "You can change this back here at any time, or in your file manager with Properties ▸ Open With."},
    {"Apple Mail", "File manager"},
    {"Preview: Apple Mail", "Preview: File manager"},
});

// The Linux wording of a text of the table; any other text unchanged.
constexpr std::string_view onLinux(std::string_view original) {
  for (const auto& rewording : linuxRewordings)
    if (rewording.original == original) return rewording.onLinux;
  return original;
}

}  // namespace letterwise
