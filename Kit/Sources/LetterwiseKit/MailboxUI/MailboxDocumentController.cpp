#include "LetterwiseKit/MailboxUI/MailboxDocumentController.hpp"

#include <algorithm>
#include <boost/json.hpp>
#include <system_error>

#include "LetterwiseKit/Platform/PlatformError.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {

MailboxDocumentController::MailboxDocumentController(UserSettings defaults) : defaults_(std::move(defaults)) {}

void MailboxDocumentController::openDocuments(const std::vector<std::filesystem::path>& paths) const {
  if (paths.empty() || !openRecent) return;
  openRecent(paths);
}

std::vector<std::filesystem::path> MailboxDocumentController::recentDocumentURLs() const {
  std::vector<std::filesystem::path> out;
  auto value = defaults_.value(recentKey);
  if (!value || !value->is_array()) return out;
  for (const auto& entry : value->get_array()) {
    if (out.size() == maxRecent) break;
    if (!entry.is_string()) continue;
    std::filesystem::path path(std::string(entry.get_string()));
    if (!path.is_absolute()) continue;
    if (std::find(out.begin(), out.end(), path) == out.end()) out.push_back(std::move(path));
  }
  return out;
}

void MailboxDocumentController::noteNewRecentDocumentURL(const std::filesystem::path& path) const {
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(path, ignored).lexically_normal();
  // The settings are JSON text: a name that is not UTF-8 would make the whole file unreadable.
  if (absolute.empty() || validUtf8(absolute.native()) != absolute.native()) return;
  // "/a/b/" and "/a/b" are one item.
  if (!absolute.has_filename() && absolute.has_relative_path()) absolute = absolute.parent_path();
  auto recent = recentDocumentURLs();
  std::erase(recent, absolute);
  recent.insert(recent.begin(), absolute);
  if (recent.size() > maxRecent) recent.resize(maxRecent);
  write(recent);
}

void MailboxDocumentController::clearRecentDocuments() const { write({}); }

void MailboxDocumentController::write(const std::vector<std::filesystem::path>& paths) const {
  boost::json::array list;
  for (const auto& path : paths) list.emplace_back(path.string());
  // The list only helps to find files again: a settings folder that cannot be written must
  // not stop a file from opening.
  try {
    defaults_.set(recentKey, std::move(list));
  } catch (const PlatformError&) {
  }
}

}  // namespace letterwise
