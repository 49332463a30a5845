#pragma once

// The application's documents are files and folders shown in mailbox windows, never documents
// of their own: every open asked of the application (the path arguments, a second launch, a
// recent item) goes to one callback, which hands it to the window router. It also keeps the
// recent list, newest first, in the user's settings, so every instance and the next start
// see the same list.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Settings/Store/UserSettings.hpp"

namespace letterwise {

class MailboxDocumentController {
 public:
  static constexpr std::string_view recentKey = "RecentDocuments";
  static constexpr std::size_t maxRecent = 10;

  explicit MailboxDocumentController(UserSettings defaults);

  // Receives every list of paths the application is asked to open.
  std::function<void(const std::vector<std::filesystem::path>&)> openRecent;

  // Hands the paths to `openRecent` when it is set; an empty list does nothing.
  void openDocuments(const std::vector<std::filesystem::path>& paths) const;
  void openDocument(const std::filesystem::path& path) const { openDocuments({path}); }

  // Newest first, at most `maxRecent`; what the settings hold that is not an absolute path
  // is left out.
  std::vector<std::filesystem::path> recentDocumentURLs() const;
  // Puts the path first (made absolute), once, and drops the oldest beyond `maxRecent`.
  void noteNewRecentDocumentURL(const std::filesystem::path& path) const;
  void clearRecentDocuments() const;

 private:
  void write(const std::vector<std::filesystem::path>& paths) const;

  UserSettings defaults_;
};

}  // namespace letterwise
