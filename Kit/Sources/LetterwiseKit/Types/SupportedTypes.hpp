#pragma once

// The one table of the file types the suite opens. The extension sets that classify opened
// files, the preview's item kind, the open panel's types and the generated sections of the
// Info.plist files all come from it, so that none of them drifts from the others.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LetterwiseKit/Model/Enum.hpp"
#include "LetterwiseKit/Model/Error.hpp"

namespace letterwise {

struct SupportedType {
  // The handler rank claimed for the type; the raw values are what the Info.plist holds.
  enum class Rank { owner, alternate };
  // Whether the system declares the type already or the program imports it.
  enum class Declaration { system, imported };
  enum class Content {
    message,        // one message
    mailbox,        // a file of many messages
    mailboxFolder,  // a folder package holding a mailbox
  };

  std::string identifier;
  std::string displayName;
  std::vector<std::string> conformsTo;
  std::vector<std::string> extensions;  // lower case, without the dot
  std::vector<std::string> mimeTypes;
  Rank rank = Rank::alternate;
  Declaration declaration = Declaration::system;
  Content content = Content::message;

  bool isPackage() const { return content == Content::mailboxFolder; }

  friend bool operator==(const SupportedType&, const SupportedType&) = default;
};

template <>
struct EnumNames<SupportedType::Rank> {
  static constexpr std::array<std::pair<SupportedType::Rank, std::string_view>, 2> table{{
      {SupportedType::Rank::owner, "Owner"},
      {SupportedType::Rank::alternate, "Alternate"},
  }};
};

template <>
struct EnumNames<SupportedType::Declaration> {
  static constexpr std::array<std::pair<SupportedType::Declaration, std::string_view>, 2> table{{
      {SupportedType::Declaration::system, "system"},
      {SupportedType::Declaration::imported, "imported"},
  }};
};

template <>
struct EnumNames<SupportedType::Content> {
  static constexpr std::array<std::pair<SupportedType::Content, std::string_view>, 3> table{{
      {SupportedType::Content::message, "message"},
      {SupportedType::Content::mailbox, "mailbox"},
      {SupportedType::Content::mailboxFolder, "mailboxFolder"},
  }};
};

// What a preview shows for a file: one message, or the list of a mailbox.
enum class QuickLookItem { message, mailbox };

template <>
struct EnumNames<QuickLookItem> {
  static constexpr std::array<std::pair<QuickLookItem, std::string_view>, 2> table{{
      {QuickLookItem::message, "message"},
      {QuickLookItem::mailbox, "mailbox"},
  }};
};

// A directory is a mailbox; so is a file whose extension names a mailbox file; anything
// else, also a file without extension, is a message.
QuickLookItem quickLookItemOf(const std::filesystem::path& path);

namespace SupportedTypes {

// The rows, in order, made once.
const std::vector<SupportedType>& all();
std::vector<std::string> identifiers();
// Exact, case-sensitive match.
std::optional<SupportedType> type(std::string_view identifier);
// The first row (mailbox folders left out) that lists the extension, compared lower-cased.
std::optional<SupportedType> fileType(std::string_view extension);
std::set<std::string> listedMessageExtensions();
std::set<std::string> mailboxExtensions();
// Opened, but no type is declared for them: "dat" (winmail.dat).
const std::vector<std::string>& openedNotClaimedExtensions();

// A type the open panel offers: its name and the file-name extensions it matches. On Linux
// there is no registry of type identifiers, so every row is known; "dat" follows the rows.
struct OpenPanelType {
  std::string identifier;
  std::vector<std::string> extensions;

  friend bool operator==(const OpenPanelType&, const OpenPanelType&) = default;
};
std::vector<OpenPanelType> openPanelTypes();

// The two Info.plist sections that the generator rewrites.
enum class Section { app, quickLook };
// Relative to the repository: "HostApp/Info.plist", "QuickLook/Info.plist".
std::string_view path(Section section);

inline constexpr std::string_view beginMarker =
    "<!-- BEGIN generated from Kit/Sources/LetterwiseKit/Types/SupportedTypes by scripts/supported-types. "
    "Do not edit by hand: change SupportedTypes, then run scripts/build. -->";
inline constexpr std::string_view endMarker = "<!-- END generated from SupportedTypes -->";

class MarkerError : public SentenceError {
 public:
  using SentenceError::SentenceError;
};

// The section's lines, from the begin marker to the end marker, without a final line feed.
std::string section(Section section, const std::vector<SupportedType>& types);

// Byte offsets [start, end) of the generated section in a plist text: from the tabs before
// the begin marker to just after the end marker. Throws MarkerError.
std::pair<std::size_t, std::size_t> generatedRange(std::string_view plist);

// The plist text with its generated section made again. Throws MarkerError.
std::string regenerated(std::string_view plist, Section section, const std::vector<SupportedType>& types);

}  // namespace SupportedTypes

template <>
struct EnumNames<SupportedTypes::Section> {
  static constexpr std::array<std::pair<SupportedTypes::Section, std::string_view>, 2> table{{
      {SupportedTypes::Section::app, "app"},
      {SupportedTypes::Section::quickLook, "quickLook"},
  }};
};

}  // namespace letterwise
