/*
 * Builds the report on one attachment from its bytes and name, and says what a file extension or a
 * declared MIME type promises. inspect sniffs the content first; the detected type decides whether
 * the bytes are opened as a container, whose entry names may give macro evidence, and the name's
 * last extension is asked only when they give none. The family lookups stand apart from inspect:
 * they yield an expected family, which compatible holds against a detected type. The tables are
 * function-local statics, constant once built, so the references and string views taken from them
 * stay valid.
 */
#include "LetterwiseKit/Attachments/AttachmentInspector.hpp"

#include <algorithm>
#include <initializer_list>
#include <unordered_map>
#include <utility>

#include "LetterwiseKit/Analysis/Headers/VisibleText.hpp"
#include "LetterwiseKit/Attachments/FileSniffer.hpp"
#include "LetterwiseKit/Containers/OLEDirectory.hpp"
#include "LetterwiseKit/Containers/ZipDirectory.hpp"
#include "LetterwiseKit/Platform/ByteCountFormatter.hpp"
#include "LetterwiseKit/Platform/Sha256.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"

namespace letterwise::AttachmentInspector {
namespace {

// Larger than membersShown on purpose of use: the macro search and the encryption check cover
// entries that the report does not list.
constexpr std::size_t zipEntryLimit = 10000;
constexpr std::size_t oleNameLimit = 5000;
constexpr std::size_t membersShown = 200;
// Member names are untrusted; the macro sentence shows them the way quoted names are shown.
constexpr std::int64_t memberNameShownLength = 120;

bool isOneOf(Family family, std::initializer_list<Family> families) {
  return std::find(families.begin(), families.end(), family) != families.end();
}

// Strips the pads from both ends in any mix and returns a view into `text`, which must outlive it.
// A pad must not be empty, because its first and last bytes are read. "_ exe" loses "_" in the
// first pass and " " in the second; the third changes nothing and ends the loop.
std::string_view trimmed(std::string_view text, std::initializer_list<std::string_view> pads) {
  // Each pass removes at least one pad, so the loop ends within the text's length.
  for (bool changed = true; changed;) {
    changed = false;
    for (std::string_view pad : pads) {
      // The end bytes first: most names have no pad, and this asks once per attachment.
      if (!text.empty() && text.front() == pad.front() && text.starts_with(pad)) {
        text.remove_prefix(pad.size());
        changed = true;
      }
      if (!text.empty() && text.back() == pad.back() && text.ends_with(pad)) {
        text.remove_suffix(pad.size());
        changed = true;
      }
    }
  }
  return text;
}

// A piece after a dot as the rules compare extensions: without the pads a name may put around
// it, in lower case.
std::string extensionOf(std::string_view piece) {
  // The no-break space is two bytes in UTF-8, so it is matched and removed as a whole string, not
  // byte by byte.
  return unicode::toLowerFull(trimmed(piece, {" ", "_", "-", "\u00A0"}));
}

// Gives one piece more than there are separators, empty ones included: "a;;b" gives "a", "" and
// "b", and an empty text gives one empty piece. The pieces are views into `text`.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      // After a trailing separator `start` equals the text's length, which substr accepts; the
      // last piece is then empty.
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// One family with the keys that lead to it. A family may have several rows, and where two rows
// could match, the earlier one wins.
struct FamilyRow {
  Family family;
  std::vector<std::string_view> keys;
};

// Keys are lower case and without the dot, since they are compared byte for byte with what
// extensionOf returns. Programs and disk images have their own tables, which familyOfExtension
// asks afterwards.
const std::vector<FamilyRow>& extensionRows() {
  static const std::vector<FamilyRow> rows{
      {Family::pdf, {"pdf"}},
      {Family::wordDocument, {"doc", "docx", "docm", "dot", "dotx", "dotm", "odt", "wpd"}},
      {Family::rtf, {"rtf"}},
      {Family::spreadsheet, {"xls", "xlsx", "xlsm", "xlsb", "xlt", "xltx", "xltm", "xlam", "ods"}},
      {Family::presentation, {"ppt", "pptx", "pptm", "pps", "ppsx", "ppsm", "pot", "potx", "potm", "odp"}},
      {Family::outlookMessage, {"msg", "oft"}},
      {Family::image, {"jpg", "jpeg", "jpe", "png", "gif", "bmp", "tif", "tiff", "webp", "heic", "heif", "ico"}},
      {Family::media, {"mp3", "mp4", "m4a", "m4v", "mov", "wav", "aac"}},
      {Family::zip, {"zip"}},
      {Family::archive, {"7z", "rar", "gz", "tgz", "bz2", "xz", "tar", "cab"}},
      {Family::text, {"txt", "csv", "log", "ics", "vcf", "json", "xml", "md", "eml"}},
      {Family::web, {"htm", "html", "svg"}},
  };
  return rows;
}

// Whole types, matched before the prefixes. The order matters for image/svg+xml: it is web here,
// while the "image/" prefix would make it an image.
const std::vector<FamilyRow>& mimeRows() {
  static const std::vector<FamilyRow> rows{
      {Family::pdf, {"application/pdf"}},
      {Family::wordDocument, {"application/msword"}},
      {Family::rtf, {"application/rtf", "text/rtf"}},
      {Family::spreadsheet, {"application/vnd.ms-excel"}},
      {Family::text, {"text/csv"}},
      {Family::presentation, {"application/vnd.ms-powerpoint"}},
      {Family::outlookMessage, {"application/vnd.ms-outlook"}},
      {Family::zip, {"application/zip", "application/x-zip-compressed", "application/x-zip"}},
      {Family::archive,
       {"application/x-7z-compressed", "application/x-rar-compressed", "application/vnd.rar", "application/gzip",
        "application/x-gzip", "application/x-tar"}},
      {Family::executable,
       {"application/x-msdownload", "application/x-dosexec", "application/vnd.microsoft.portable-executable",
        "application/x-executable", "application/x-mach-binary", "application/x-sharedlib", "application/x-desktop",
        "application/x-shellscript", "application/x-sh", "application/vnd.appimage"}},
      {Family::text,
       {"text/plain", "text/calendar", "text/vcard", "text/x-vcard", "application/json", "text/xml",
        "application/xml"}},
      {Family::web, {"text/html", "image/svg+xml"}},
  };
  return rows;
}

// Checked after the exact MIME types, in this order.
const std::vector<FamilyRow>& mimePrefixRows() {
  // A prefix also covers the longer types that begin with it, so "application/vnd.ms-excel" takes
  // in "application/vnd.ms-excel.sheet.macroenabled.12". Keys must be lower case, as the type is
  // lowered before the comparison.
  static const std::vector<FamilyRow> rows{
      {Family::image, {"image/"}},
      {Family::media, {"audio/", "video/"}},
      {Family::wordDocument,
       {"application/vnd.openxmlformats-officedocument.wordprocessingml", "application/vnd.ms-word"}},
      {Family::spreadsheet,
       {"application/vnd.openxmlformats-officedocument.spreadsheetml", "application/vnd.ms-excel"}},
      {Family::presentation,
       {"application/vnd.openxmlformats-officedocument.presentationml", "application/vnd.ms-powerpoint"}},
      {Family::office, {"application/vnd.oasis.opendocument"}},
  };
  return rows;
}

std::optional<Family> lookUp(const std::vector<FamilyRow>& rows, std::string_view key) {
  for (const auto& row : rows)
    if (std::find(row.keys.begin(), row.keys.end(), key) != row.keys.end()) return row.family;
  return std::nullopt;
}

// The size named is the limit, not the attachment's own size.
std::string hashNoteTooLarge(std::int64_t limit, bool fullHashingHint) {
  std::string note = "too large to hash in preview (over " + formatFileSize(limit) + ")";
  if (fullHashingHint) note += "; open the message in Letterwise to hash it";
  return note;
}

// Looks for a macro project in any ZIP, then lists the members only for a plain archive or a
// program.
void inspectZip(ByteView content, const DetectedType& detected, AttachmentReport& report) {
  auto listing = ZipDirectory::read(content, zipEntryLimit);
  for (const auto& entry : listing.entries) {
    // Matched by its ending, so the folder does not matter: "word/vbaProject.bin" and
    // "xl/vbaProject.bin" both count. The first hit is enough for the report.
    if (unicode::toLowerFull(entry.name).ends_with("vbaproject.bin")) {
      report.macroEvidence =
          "contains a VBA macro project (" + VisibleText::name(entry.name, memberNameShownLength) + ")";
      break;
    }
  }
  // Office packages are ZIPs too, but their parts are not what a reader would extract.
  if (!isOneOf(detected.family, {Family::executable, Family::zip})) return;
  std::size_t shown = std::min(listing.entries.size(), membersShown);
  for (std::size_t i = 0; i < shown; ++i) report.archiveMembers.push_back(listing.entries[i].name);
  // Two causes set this: the reader stopped early, or it returned more than is shown. With 201
  // entries the report lists 200 and sets the flag.
  report.archiveMembersTruncated = listing.truncated || listing.entries.size() > membersShown;
  report.archiveHasEncryptedMembers = std::any_of(listing.entries.begin(), listing.entries.end(),
                                                  [](const ZipDirectory::Entry& e) { return e.encrypted; });
}

// Storage names are compared whole, in lower case, unlike the ending used for ZIP entries; the
// first match settles it.
void inspectCompoundFile(ByteView content, AttachmentReport& report) {
  for (const auto& name : OLEDirectory::names(content, oleNameLimit)) {
    std::string lower = unicode::toLowerFull(name);
    if (lower == "macros" || lower == "_vba_project_cur" || lower == "vba" || lower == "_vba_project") {
      report.macroEvidence = "contains a VBA macro storage";
      return;
    }
  }
}

}  // namespace

// The detected type must be set before the container step, which reads it, and the container step
// must run before the extension step, which only fills in macro evidence that is still absent.
AttachmentReport inspect(const MessageEvidence::Attachment& attachment, bool hash,
                         std::optional<std::int64_t> maxHashBytes, bool fullHashingHint) {
  const ByteView content = attachment.content;
  AttachmentReport report;
  report.filename = attachment.filename;
  report.declaredType = attachment.declaredType;
  report.inline_ = attachment.inline_;
  report.detected = FileSniffer::detect(content);
  report.size = static_cast<std::int64_t>(content.size());

  // Exactly one of sha256 and hashNote gets set. A used-up count is reported before the size is
  // looked at, and an attachment of exactly the maximum size is still hashed.
  if (!hash)
    report.hashNote = "not hashed in the preview (attachment limit reached)";
  else if (maxHashBytes && report.size > *maxHashBytes)
    report.hashNote = hashNoteTooLarge(*maxHashBytes, fullHashingHint);
  else
    report.sha256 = sha256Hex(content);

  // Only the last extension counts here; the name's others are not worth a string each.
  const std::size_t lastDot = attachment.filename.rfind('.');
  // "plan.xlsm_" gives "xlsm": the piece after the last dot is "xlsm_", and extensionOf drops the
  // pad.
  const std::string ext = lastDot == std::string::npos
                              ? std::string()
                              : extensionOf(std::string_view(attachment.filename).substr(lastDot + 1));

  const auto& detected = report.detected;
  // The label lets in ZIP content whose family is not in the list; an executable reaches
  // inspectZip only that way.
  bool container = isOneOf(detected.family, {Family::wordDocument, Family::spreadsheet, Family::presentation,
                                             Family::office, Family::zip}) ||
                   detected.label.starts_with("ZIP");
  // The type only opens this step; the leading bytes choose the reader, because one family, such
  // as wordDocument, covers both ZIP packages and compound files. Content with neither start
  // yields no evidence here.
  if (container) {
    if (asChars(content).starts_with("PK"))
      inspectZip(content, detected, report);
    else if (asChars(content).starts_with("\xD0\xCF\x11\xE0"))
      inspectCompoundFile(content, report);
  }

  // Evidence from the content takes precedence over the name. This applies to any content, so
  // "budget.xlsm" in which no macro was found still gets "is a macro-enabled Office file type
  // (.xlsm)".
  if (!report.macroEvidence && macroExtensions().count(ext))
    report.macroEvidence = "is a macro-enabled Office file type (." + ext + ")";
  return report;
}

std::vector<std::string> extensions(std::string_view filename) {
  std::size_t dot = filename.find('.');
  if (dot == std::string_view::npos) return {};
  std::vector<std::string> result;
  // The dots from the first one on equal the number of extensions, so the vector never regrows:
  // "a.tar.gz" has two dots and gives "tar" and "gz".
  result.reserve(
      static_cast<std::size_t>(std::count(filename.begin() + static_cast<std::ptrdiff_t>(dot), filename.end(), '.')));
  for (; dot != std::string_view::npos;) {
    const std::size_t next = filename.find('.', dot + 1);
    // For the last piece npos is passed on as the length, which takes the rest of the name.
    result.push_back(extensionOf(filename.substr(dot + 1, next == std::string_view::npos ? next : next - dot - 1)));
    dot = next;
  }
  return result;
}

// The extension must already be lowered and free of pads, as extensionOf leaves it, because the
// lookup is exact.
std::optional<Family> familyOfExtension(std::string_view extension) {
  // Asked for every attachment of a message, which may have thousands: the rows as one hash,
  // the first row that names an extension keeping it as the walk along the rows would.
  static const auto byExtension = [] {
    // The keys are views of string literals in the static rows, so they outlive the table.
    std::unordered_map<std::string_view, Family> table;
    for (const auto& row : extensionRows())
      for (std::string_view key : row.keys) table.try_emplace(key, row.family);
    return table;
  }();
  if (const auto found = byExtension.find(extension); found != byExtension.end()) return found->second;
  // Scripts and shortcuts such as "js" and "lnk" come back as executable too; the table does not
  // tell them apart.
  if (executableExtensions().count(extension)) return Family::executable;
  if (diskImageExtensions().count(extension)) return Family::diskImage;
  return std::nullopt;
}

namespace {

// "Text/HTML; charset=utf-8" is lowered, cut at the semicolon to "text/html" and found in the
// exact rows as web. An empty type matches nothing and gives none.
std::optional<Family> familyOfEssence(std::string_view declaredType) {
  // `essence` is a view into this string, so it must live until the lookups are done.
  std::string lower = unicode::toLowerFull(declaredType);
  std::string_view essence;
  for (std::string_view piece : split(lower, ';')) {
    // Skips empty pieces, so a type that starts with a semicolon is still read. A piece of blanks
    // only is not skipped: it trims to nothing and ends the search.
    if (piece.empty()) continue;
    essence = trimmed(piece, {" ", "\t"});
    break;
  }
  if (auto family = lookUp(mimeRows(), essence)) return family;
  for (const auto& row : mimePrefixRows())
    for (std::string_view prefix : row.keys)
      if (essence.starts_with(prefix)) return row.family;
  return std::nullopt;
}

}  // namespace

// Keeps one answer per thread, so no lock is needed. The key is the type exactly as declared:
// another letter case or parameter is worked out anew.
std::optional<Family> familyOfMIME(std::string_view declaredType) {
  // The attachments of one message mostly declare one type, asked again for each of them.
  thread_local std::string lastType;
  thread_local std::optional<Family> lastFamily;
  // An empty lastType means that nothing is remembered yet. A remembered "none" is an answer like
  // any other and is returned as such.
  if (!lastType.empty() && declaredType == lastType) return lastFamily;
  lastFamily = familyOfEssence(declaredType);
  lastType = declaredType;
  return lastFamily;
}

// The relation is not symmetric: a name that promises an archive may hold a ZIP, but one that
// promises a ZIP may not hold another archive.
bool compatible(Family expected, const DetectedType& actual) {
  if (expected == actual.family) return true;
  // Text sniffing is a guess, not evidence: it never contradicts a name.
  if (!actual.isSignature && actual.family != Family::web) return true;
  switch (expected) {
    case Family::wordDocument:
    case Family::spreadsheet:
    case Family::presentation:
    case Family::office:
      // Modern Office files are ZIP packages, and a .doc may well hold RTF or HTML, so these all
      // pass.
      return isOneOf(actual.family, {Family::wordDocument, Family::spreadsheet, Family::presentation, Family::office,
                                     Family::rtf, Family::web, Family::zip, Family::text});
    case Family::outlookMessage:
      // Outlook messages are compound files, so the general label is accepted too. The text must
      // equal the sniffer's label exactly.
      return actual.label == "OLE compound file";
    case Family::rtf:
      return isOneOf(actual.family, {Family::wordDocument, Family::rtf});
    case Family::media:
      return isOneOf(actual.family, {Family::image, Family::media});
    case Family::archive:
      return isOneOf(actual.family, {Family::archive, Family::zip});
    case Family::zip:
      // An Office package is itself a ZIP, so it may go by a .zip name.
      return isOneOf(actual.family,
                     {Family::wordDocument, Family::spreadsheet, Family::presentation, Family::office, Family::zip});
    case Family::web:
    case Family::text:
      return isOneOf(actual.family, {Family::web, Family::text});
    case Family::pdf:
    case Family::image:
    case Family::diskImage:
    case Family::executable:
    case Family::script:
    case Family::shortcut:
    case Family::unknown:
      // For these only the same family will do, and that has already returned true above.
      return false;
  }
  // Reached only by a value that none of the cases names.
  return false;
}

// Keys are lower case and without the dot. The std::less<> comparator lets a string_view be looked
// up without making a string, here and in the sets below.
const std::map<std::string, std::string, std::less<>>& executableExtensions() {
  static const std::map<std::string, std::string, std::less<>> table{
      {"exe", "a Windows program"},
      {"com", "a Windows program"},
      {"scr", "a Windows screen saver (a program)"},
      {"pif", "a Windows program shortcut"},
      {"cpl", "a Windows Control Panel item (a program)"},
      {"msi", "a Windows installer"},
      {"msix", "a Windows app package"},
      {"msixbundle", "a Windows app package"},
      {"appx", "a Windows app package"},
      {"appxbundle", "a Windows app package"},
      {"msp", "a Windows installer patch"},
      {"dll", "a Windows program library"},
      {"ocx", "a Windows program library"},
      {"xll", "an Excel add-in (a program library)"},
      {"sys", "a Windows driver"},
      {"bat", "a Windows batch script"},
      {"cmd", "a Windows batch script"},
      {"ps1", "a PowerShell script"},
      {"psm1", "a PowerShell script"},
      {"vbs", "a VBScript file"},
      {"vbe", "an encoded VBScript file"},
      {"js", "a JScript file, which Windows runs outside the browser"},
      {"jse", "an encoded JScript file"},
      {"wsf", "a Windows Script Host file"},
      {"wsh", "a Windows Script Host file"},
      {"wsc", "a Windows Script Component"},
      {"hta", "an HTML application, which Windows runs with the user's full rights"},
      {"lnk", "a Windows shortcut, which can launch any command"},
      {"url", "an Internet shortcut"},
      {"scf", "a Windows Explorer command file"},
      {"jar", "a Java program"},
      {"jnlp", "a Java Web Start launcher"},
      {"reg", "a Windows registry file"},
      {"inf", "a Windows setup information file"},
      {"msc", "a Windows management console file"},
      {"chm", "a compiled help file, which can run script"},
      {"application", "a ClickOnce application"},
      {"appref-ms", "a ClickOnce application shortcut"},
      {"gadget", "a Windows gadget"},
      {"sh", "a shell script"},
      {"desktop", "a Linux desktop launcher, which can run any command"},
      {"appimage", "a Linux program (AppImage)"},
      {"command", "a macOS Terminal script"},
      {"tool", "a macOS Terminal script"},
      {"app", "a macOS application"},
      {"pkg", "a macOS installer package"},
      {"mpkg", "a macOS installer package"},
      {"scpt", "an AppleScript"},
      {"workflow", "an Automator workflow"},
      {"iqy", "an Excel web query file"},
      {"slk", "a SYLK spreadsheet (can carry macros)"},
      {"settingcontent-ms", "a Windows settings shortcut"},
      {"library-ms", "a Windows library description"},
  };
  return table;
}

const std::set<std::string, std::less<>>& diskImageExtensions() {
  static const std::set<std::string, std::less<>> table{"iso", "img", "vhd", "vhdx", "dmg", "udf"};
  return table;
}

// inspect asks this with the last extension only, so "a.docm.pdf" gives no macro evidence by name.
const std::set<std::string, std::less<>>& macroExtensions() {
  static const std::set<std::string, std::less<>> table{"docm", "dotm", "xlsm", "xltm", "xlam",
                                                        "pptm", "potm", "ppam", "ppsm", "sldm"};
  return table;
}

// Each entry also has a family in extensionRows, and none is in executableExtensions; keep the two
// apart when adding one.
const std::set<std::string, std::less<>>& decoyExtensions() {
  static const std::set<std::string, std::less<>> table{
      "pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "txt", "rtf", "jpg",  "jpeg", "png", "gif", "csv", "htm",
      "html", "mp3", "mp4", "wav", "zip", "rar", "odt", "ods", "msg", "eml", "xml", "json", "tif", "tiff"};
  return table;
}

}  // namespace letterwise::AttachmentInspector
