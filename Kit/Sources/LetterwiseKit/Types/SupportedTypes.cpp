/*
 * Holds the rows of supported types and answers questions from them: lookups by identifier or
 * extension, extension sets and open-panel entries. The second half turns rows into property-list
 * text, where regenerated() finds the old section with generatedRange() and puts the result of
 * section() in its place. Those functions work on the rows their caller passes, while the lookups
 * read all(). quickLookItemOf() classifies a path by asking the file system first and fileType()
 * second.
 */
#include "LetterwiseKit/Types/SupportedTypes.hpp"

#include <system_error>

#include "LetterwiseKit/Platform/Unicode.hpp"

namespace letterwise {

namespace SupportedTypes {

const std::vector<SupportedType>& all() {
  using Rank = SupportedType::Rank;
  using Declaration = SupportedType::Declaration;
  using Content = SupportedType::Content;
  // Rows are filled by position, and the neighbouring lists for conformance, extensions and MIME
  // types have the same C++ type, so swapping two of them still compiles. Row order matters too:
  // it is the order of the generated sections and of the open panel, and fileType() returns the
  // first match.
  static const std::vector<SupportedType> table{
      {"app.letterwise.outlook-msg", "Outlook Message", {"public.data", "public.email-message"}, {"msg"},
       {"application/vnd.ms-outlook"}, Rank::owner, Declaration::imported, Content::message},
      {"app.letterwise.outlook-template", "Outlook Template", {"public.data", "public.email-message"}, {"oft"}, {},
       Rank::owner, Declaration::imported, Content::message},
      {"com.apple.mail.email", "Email Message", {"public.data", "public.email-message"}, {"eml"}, {"message/rfc822"},
       Rank::alternate, Declaration::system, Content::message},
      {"com.apple.mail.emlx", "Mail Message", {"public.data", "public.email-message"}, {"emlx"}, {},
       Rank::alternate, Declaration::system, Content::message},
      {"org.ietf.mhtml", "MIME HTML Document", {"public.data", "public.content"}, {"mht", "mhtml"},
       {"multipart/related", "application/x-mimearchive"}, Rank::alternate, Declaration::system, Content::message},
      {"app.letterwise.mbox", "Mailbox (mbox)", {"public.data"}, {"mbox", "mbx"}, {"application/mbox"},
       Rank::alternate, Declaration::imported, Content::mailbox},
      {"com.apple.mail.mbox", "Mailbox", {"public.folder"}, {"mbox"}, {}, Rank::alternate, Declaration::system,
       Content::mailboxFolder},
  };
  return table;
}

std::vector<std::string> identifiers() {
  std::vector<std::string> out;
  for (const auto& row : all()) out.push_back(row.identifier);
  return out;
}

std::optional<SupportedType> type(std::string_view identifier) {
  for (const auto& row : all())
    if (row.identifier == identifier) return row;
  return std::nullopt;
}

std::optional<SupportedType> fileType(std::string_view extension) {
  // The listed extensions are lower case and have no dot, so only the argument's case is adjusted
  // here; a caller must strip the dot itself. An empty extension matches no row.
  std::string lower = unicode::toLowerFull(extension);
  for (const auto& row : all()) {
    // The extension mbox stands in two rows, one for a file and one for a folder; skipping
    // packages keeps the folder row from ever answering for a file.
    if (row.isPackage()) continue;
    for (const auto& listed : row.extensions)
      if (listed == lower) return row;
  }
  return std::nullopt;
}

namespace {

// For mailbox this gives mbox and mbx from the file row alone, as the folder row has a content
// kind of its own.
std::set<std::string> extensionsOf(SupportedType::Content content) {
  std::set<std::string> out;
  for (const auto& row : all())
    if (row.content == content) out.insert(row.extensions.begin(), row.extensions.end());
  return out;
}

}  // namespace

std::set<std::string> listedMessageExtensions() { return extensionsOf(SupportedType::Content::message); }

std::set<std::string> mailboxExtensions() { return extensionsOf(SupportedType::Content::mailbox); }

const std::vector<std::string>& openedNotClaimedExtensions() {
  static const std::vector<std::string> extensions{"dat"};
  return extensions;
}

std::vector<OpenPanelType> openPanelTypes() {
  std::vector<OpenPanelType> out;
  for (const auto& row : all()) out.push_back({row.identifier, row.extensions});
  // These extensions have no row to take an identifier from, so one is put together: dat becomes
  // public.data.dat.
  for (const auto& extension : openedNotClaimedExtensions()) out.push_back({"public.data." + extension, {extension}});
  return out;
}

std::string_view path(Section section) {
  return section == Section::app ? "HostApp/Info.plist" : "QuickLook/Info.plist";
}

namespace {

// Enough for text between tags, but not for an attribute value, because quotes pass through
// unchanged. It also keeps a display name from forming a marker, since both markers start with a
// less-than sign.
std::string escaped(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

// Lines at a base indentation plus one tab per level.
class Lines {
 public:
  explicit Lines(std::size_t baseTabs) : base_(baseTabs) {}

  // The line feed goes before each line except the first, so the finished text has none at its
  // end. The line itself is written as given; string() is the way in for values that need
  // escaping.
  void add(std::size_t level, std::string_view line) {
    if (!text_.empty()) text_ += '\n';
    text_.append(base_ + level, '\t');
    text_ += line;
  }
  void string(std::size_t level, std::string_view value) { add(level, "<string>" + escaped(value) + "</string>"); }
  void list(std::size_t level, std::string_view key, const std::vector<std::string>& values) {
    add(level, "<key>" + std::string(key) + "</key>");
    add(level, "<array>");
    for (const auto& value : values) string(level + 1, value);
    add(level, "</array>");
  }
  // Moves the text out, so it can be called only on an object given up with std::move, as the last
  // step.
  std::string text() && { return std::move(text_); }

 private:
  std::size_t base_;
  std::string text_;
};

std::string appSection(const std::vector<SupportedType>& types) {
  Lines lines(1);
  lines.add(0, beginMarker);
  lines.add(0, "<key>CFBundleDocumentTypes</key>");
  lines.add(0, "<array>");
  for (const auto& type : types) {
    lines.add(1, "<dict>");
    lines.add(2, "<key>CFBundleTypeName</key>");
    lines.string(2, type.displayName);
    lines.add(2, "<key>CFBundleTypeRole</key>");
    lines.string(2, "Viewer");
    lines.add(2, "<key>LSHandlerRank</key>");
    lines.string(2, toString(type.rank));
    lines.list(2, "LSItemContentTypes", {type.identifier});
    lines.add(1, "</dict>");
  }
  lines.add(0, "</array>");
  lines.add(0, "<key>UTImportedTypeDeclarations</key>");
  lines.add(0, "<array>");
  // Every row is claimed in the array above, but only imported ones are declared here: with the
  // built-in table, seven entries above and three here.
  for (const auto& type : types) {
    if (type.declaration != SupportedType::Declaration::imported) continue;
    lines.add(1, "<dict>");
    lines.add(2, "<key>UTTypeIdentifier</key>");
    lines.string(2, type.identifier);
    lines.add(2, "<key>UTTypeDescription</key>");
    lines.string(2, type.displayName);
    lines.list(2, "UTTypeConformsTo", type.conformsTo);
    lines.add(2, "<key>UTTypeTagSpecification</key>");
    lines.add(2, "<dict>");
    lines.list(3, "public.filename-extension", type.extensions);
    // The Outlook template row has no MIME type; its key is left out instead of being written with
    // an empty array.
    if (!type.mimeTypes.empty()) lines.list(3, "public.mime-type", type.mimeTypes);
    lines.add(2, "</dict>");
    lines.add(1, "</dict>");
  }
  lines.add(0, "</array>");
  lines.add(0, endMarker);
  return std::move(lines).text();
}

std::string quickLookSection(const std::vector<SupportedType>& types) {
  Lines lines(3);
  lines.add(0, beginMarker);
  std::vector<std::string> ids;
  for (const auto& type : types) ids.push_back(type.identifier);
  lines.list(0, "QLSupportedContentTypes", ids);
  lines.add(0, endMarker);
  return std::move(lines).text();
}

// Where the marker stands when it stands there exactly once.
std::optional<std::size_t> onlyOccurrence(std::string_view text, std::string_view marker) {
  std::size_t first = text.find(marker);
  if (first == std::string_view::npos) return std::nullopt;
  // Searching again from one byte further on finds any second copy, which would leave it unclear
  // which section to replace.
  if (text.find(marker, first + 1) != std::string_view::npos) return std::nullopt;
  return first;
}

}  // namespace

std::string section(Section section, const std::vector<SupportedType>& types) {
  return section == Section::app ? appSection(types) : quickLookSection(types);
}

std::pair<std::size_t, std::size_t> generatedRange(std::string_view plist) {
  auto begin = onlyOccurrence(plist, beginMarker);
  auto end = onlyOccurrence(plist, endMarker);
  // Comparing with the end of the begin marker, not its start, also rules out markers that
  // overlap.
  if (!begin || !end || *end < *begin + beginMarker.size())
    throw MarkerError("the plist must hold the generated section's begin and end markers exactly once, in that order");
  // The new section brings its own tabs. If the old ones stayed in the text before it, an app
  // section indented by one tab would have two after the next run, then three.
  std::size_t start = *begin;
  while (start > 0 && plist[start - 1] == '\t') --start;
  return {start, *end + endMarker.size()};
}

std::string regenerated(std::string_view plist, Section which, const std::vector<SupportedType>& types) {
  auto [start, end] = generatedRange(plist);
  std::string out(plist.substr(0, start));
  out += section(which, types);
  // What follows the end marker, its line feed included, is kept as it was. Running this again on
  // its own output with the same rows therefore changes nothing.
  out += plist.substr(end);
  return out;
}

}  // namespace SupportedTypes

QuickLookItem quickLookItemOf(const std::filesystem::path& path) {
  // The error code keeps a missing or unreadable path from throwing; such a path counts as no
  // directory and is judged by its extension.
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) return QuickLookItem::mailbox;
  std::string extension = path.extension().string();
  // For archive.mbox, extension() gives .mbox and the table lists mbox. A file named just .mbox
  // has no extension by the library's rules, so it ends up as a message.
  if (!extension.empty()) extension.erase(0, 1);
  auto row = SupportedTypes::fileType(extension);
  if (row && row->content == SupportedType::Content::mailbox) return QuickLookItem::mailbox;
  return QuickLookItem::message;
}

}  // namespace letterwise
