/*
 * Checks that texts written for macOS are reworded for Linux, and that the table of rewordings
 * leaves no Mac-only term in its results.
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Platform/LinuxWording.hpp"

namespace letterwise {
namespace {

TEST(LinuxWordingTests, TextsNamingMacOnlyThingsReadTheLinuxWay) {
  EXPECT_EQ(onLinux("macOS didn’t let Letterwise read it"), "The system didn’t let Letterwise read it");
  // A text with nothing to reword comes back unchanged.
  EXPECT_EQ(onLinux("Open it again to try once more."), "Open it again to try once more.");
  EXPECT_EQ(onLinux("Letterwise stopped reading this file to keep your Mac safe."),
            "Letterwise stopped reading this file to keep your computer safe.");
  // The phrase is replaced inside a fragment, so a text need not be a whole sentence to be
  // reworded.
  EXPECT_EQ(onLinux("; the Space bar preview shows emails up to "), "; the preview shows emails up to ");
  EXPECT_TRUE(onLinux("macOS stopped Letterwise from reading the file. It may be locked, or its folder may have been "
                      "moved somewhere Letterwise can’t see.")
                  .starts_with("The system stopped Letterwise from reading the file."));
  EXPECT_EQ(onLinux("Quick Look shows the list and the message. Open in Letterwise to work with it."),
            "This preview shows the list and the message. Open in Letterwise to work with it.");
  EXPECT_EQ(onLinux("macOS didn’t let Letterwise write the file there, or the disk is full."),
            "The system didn’t let Letterwise write the file there, or the disk is full.");
  EXPECT_EQ(onLinux("Choose another folder, or use File ▸ Print… and its Save as PDF."),
            "Choose another folder, or use File ▸ Print… and print to a PDF file.");
  // Going through the table itself covers entries that have no example above, including ones added
  // later. The search is case-sensitive, so looking for Mac does not find macOS and each needs its
  // own check.
  for (const auto& rewording : linuxRewordings) {
    EXPECT_EQ(rewording.onLinux.find("macOS"), std::string_view::npos);
    EXPECT_EQ(rewording.onLinux.find("Quick Look"), std::string_view::npos);
    EXPECT_EQ(rewording.onLinux.find("Mac"), std::string_view::npos);
    EXPECT_EQ(rewording.onLinux.find("Space bar"), std::string_view::npos);
  }
}

}  // namespace
}  // namespace letterwise
