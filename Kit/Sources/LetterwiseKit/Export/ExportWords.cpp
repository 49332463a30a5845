/*
 * Builds the export texts that carry a number, a date or failure details around fixed English
 * wording. Page numbers and the attachment count stay plain digits.
 */
#include "LetterwiseKit/Export/ExportWords.hpp"

#include "LetterwiseKit/Platform/LinuxWording.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"

namespace letterwise {

std::string ExportWords::attachmentsTitle(std::int64_t count) { return "Attachments (" + std::to_string(count) + ")"; }

std::string ExportWords::exportedOn(std::string_view date) { return "Exported by Letterwise on " + std::string(date); }

std::string ExportWords::page(std::int64_t number, std::int64_t total) {
  return "Page " + std::to_string(number) + " of " + std::to_string(total);
}

std::string ExportWords::pagesCapped(std::int64_t pages) {
  // Only this number follows the locale's digit grouping.
  return "This PDF stops at " + locale::groupedInteger(pages) +
         " pages. The email continues past this point; to read all of it, open the file in Letterwise.";
}

UserMessage ExportWords::saveFailed(std::string details) {
  // Reason and next step are worded for macOS, so both pass through `onLinux`; the headline names
  // no system and is used as it is.
  return UserMessage(std::string(saveFailedHeadline), std::string(onLinux(saveFailedReason)),
                     std::string(onLinux(saveFailedNextStep)), {}, std::move(details));
}

}  // namespace letterwise
