#pragma once

// Every text of printing and PDF export: the pages, the panels and the menus show exactly
// these words. Numbers are plain digits, except the page cap of the capped note, which is
// grouped in the user's locale.

#include <cstdint>
#include <string>
#include <string_view>

#include "LetterwiseKit/Problems/MessageProblem.hpp"

namespace letterwise {

struct ExportWords {
  static constexpr std::string_view printMenuTitle = "Print…";
  static constexpr std::string_view exportMenuTitle = "Export as PDF…";
  static constexpr std::string_view creator = "Letterwise";
  static constexpr std::string_view saveMessage = "Export as PDF";
  static constexpr std::string_view savePrompt = "Export";
  static constexpr std::string_view appendixCheckbox = "Include the message inspector as an appendix";
  static constexpr std::string_view appendixHint =
      "Adds the headers, authentication and route sections as the last pages.";
  static constexpr std::string_view appendixSummaryName = "Message inspector";
  static constexpr std::string_view appendixIncluded = "Included as an appendix";
  static constexpr std::string_view appendixLeftOut = "Not included";
  static constexpr std::string_view noSubject = "(no subject)";
  static constexpr std::string_view fromLabel = "From";
  static constexpr std::string_view sentByLabel = "Sent by";
  static constexpr std::string_view toLabel = "To";
  static constexpr std::string_view ccLabel = "Cc";
  static constexpr std::string_view dateLabel = "Date";
  static constexpr std::string_view fileLabel = "File";
  static constexpr std::string_view noDate = "\u2014";
  static constexpr std::string_view attachmentsNote =
      "Listed by name and size. The files themselves are not in this PDF.";
  static constexpr std::string_view sizeNotRecorded = "size not recorded";
  static constexpr std::string_view appendixTitle = "Appendix: Message inspector";
  static constexpr std::string_view appendixNote =
      "What the file itself records, as the inspector shows it. Letterwise looks nothing up.";
  static constexpr std::string_view saveFailedHeadline = "Letterwise couldn’t save the PDF.";
  static constexpr std::string_view saveFailedReason =
      "macOS didn’t let Letterwise write the file there, or the disk is full.";
  static constexpr std::string_view saveFailedNextStep =
      "Choose another folder, or use File ▸ Print… and its Save as PDF.";

  static std::string attachmentsTitle(std::int64_t count);
  static std::string exportedOn(std::string_view date);
  static std::string page(std::int64_t number, std::int64_t total);
  // The page cap with the current locale's digit grouping ("1,000" in English).
  static std::string pagesCapped(std::int64_t pages);
  // The failure of a PDF export, in the Linux wording, with `details` below it.
  static UserMessage saveFailed(std::string details);
};

}  // namespace letterwise
