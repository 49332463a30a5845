/*
 * Names the format of a block of bytes by comparing fixed signatures at known offsets, and falls
 * back to a look at the text when none fits. The first match returns, so the order of the checks
 * is part of the result: a narrower test must stand before a broader one that would also accept
 * the same bytes. Executables, ZIP archives, compound files and MPEG-4 style media go on to
 * helpers that refine the answer. No state is kept between calls.
 */
#include "LetterwiseKit/Attachments/FileSniffer.hpp"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

#include "LetterwiseKit/Containers/OLEDirectory.hpp"
#include "LetterwiseKit/Containers/ZipDirectory.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/ByteReader.hpp"
#include "LetterwiseKit/Text/Tokens.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::FileSniffer {
namespace {

using Family = DetectedType::Family;

// The checks on the header look no farther than offset 8 plus a short signature, so 64 bytes leave
// room. Formats marked farther in are matched against the whole data instead.
constexpr std::size_t headerSize = 64;
constexpr std::size_t zipNameLimit = 2000;
constexpr std::size_t oleNameLimit = 5000;
constexpr std::size_t textSniffBytes = 4096;

// Marks the result as resting on a signature. The fallbacks in textKind build their value by hand,
// because their isSignature must stay false.
DetectedType signature(Family family, std::string label) { return {family, std::move(label), true}; }


// Compares a signature with the bytes at an offset, failing when the bytes are too few.
bool matchesAt(ByteView bytes, std::string_view expected, std::size_t offset) {
  // The offset is tested first so that the subtraction cannot wrap below zero. With 10 bytes,
  // offset 8 and a signature of 4, only 2 bytes remain and the match fails.
  if (bytes.size() < offset || bytes.size() - offset < expected.size()) return false;
  // Most signatures are told apart by their first byte, without a call to compare the rest.
  if (!expected.empty() && bytes[offset] != static_cast<std::uint8_t>(expected.front())) return false;
  return asChars(bytes.subspan(offset, expected.size())) == expected;
}

// Follows the 32-bit offset stored at byte 60 to the place where a PE header would start. A file
// too short to hold that field reads as offset 0 and keeps the DOS label, as does an offset that
// points past the end. The offset is held in 64 bits, so adding 4 to the largest 32-bit value does
// not overflow.
DetectedType peKind(ByteView data) {
  const DetectedType dos = signature(Family::executable, "DOS/Windows executable (MZ)");
  const std::uint64_t offset = ByteReader(data).u32le(60).value_or(0);
  if (offset == 0 || data.size() < offset + 4) return dos;
  // The explicit length keeps the two zero bytes in the comparison; a plain literal would end at
  // the first zero and match on "PE" alone.
  if (!matchesAt(data, std::string_view("PE\0\0", 4), static_cast<std::size_t>(offset))) return dos;
  return signature(Family::executable, "Windows executable (PE)");
}

// Reads the four-byte major brand that follows "ftyp", at bytes 8 to 11. A header shorter than 12
// bytes leaves the brand empty, which gives the general media label.
DetectedType brandKind(ByteView header) {
  std::string brand = header.size() >= 12 ? validUtf8(header.subspan(8, 4)) : std::string();
  for (std::string_view heif : {"heic", "heix", "mif1", "msf1", "avif"})
    if (brand == heif) return signature(Family::image, "HEIF image");
  return signature(Family::media, "MPEG-4 / QuickTime media");
}

// Tells ZIP-based formats apart by the names of their entries. The names are lower-cased, so the
// names they are compared with must be written in lower case here. They stay in listing order,
// which the OpenDocument test depends on.
DetectedType zipKind(ByteView data) {
  auto listing = ZipDirectory::read(data, zipNameLimit);
  std::vector<std::string> names;
  names.reserve(listing.entries.size());
  for (const auto& entry : listing.entries) names.push_back(unicode::toLowerFull(entry.name));
  auto any = [&](auto test) { return std::any_of(names.begin(), names.end(), test); };
  auto anyStartsWith = [&](std::string_view prefix) {
    return any([&](const std::string& n) { return n.starts_with(prefix); });
  };

  // The content types part marks an Office package; the folder beside it then tells which kind.
  // Without this outer test, a plain archive with a folder called "word" would pass for a
  // document.
  if (any([](const std::string& n) { return n == "[content_types].xml"; })) {
    if (anyStartsWith("word/")) return signature(Family::wordDocument, "Word document (Office Open XML)");
    if (anyStartsWith("xl/")) return signature(Family::spreadsheet, "Excel workbook (Office Open XML)");
    if (anyStartsWith("ppt/")) return signature(Family::presentation, "PowerPoint presentation (Office Open XML)");
    return signature(Family::office, "Office Open XML package");
  }
  // OpenDocument requires its mimetype entry to come first; elsewhere it proves nothing.
  if (!names.empty() && names.front() == "mimetype") return signature(Family::office, "OpenDocument file");
  // An entry such as "Tool.app/Contents/Info.plist" matches after lower-casing, at whatever folder
  // depth the bundle lies.
  if (any([](const std::string& n) { return n.ends_with(".app/contents/info.plist"); }))
    return signature(Family::executable, "ZIP containing a macOS application");
  return signature(Family::zip, "ZIP archive");
}

// Decides by the names in the compound file, compared in lower case. When no name matches, or the
// list is empty, the result is the general compound file label, still in the office family.
DetectedType oleKind(ByteView data) {
  std::set<std::string> names;
  for (const auto& name : OLEDirectory::names(data, oleNameLimit)) names.insert(unicode::toLowerFull(name));
  auto has = [&](std::string_view name) { return names.count(std::string(name)) > 0; };
  auto anyStartsWith = [&](std::string_view prefix) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return n.starts_with(prefix); });
  };

  if (has("worddocument")) return signature(Family::wordDocument, "Word 97\u20132003 document");
  if (has("workbook") || has("book")) return signature(Family::spreadsheet, "Excel 97\u20132003 workbook");
  if (has("powerpoint document")) return signature(Family::presentation, "PowerPoint 97\u20132003 presentation");
  if (anyStartsWith("__substg1.0_")) return signature(Family::outlookMessage, "Outlook message (.msg)");
  // The summary stream also occurs in ordinary Office files, so a second sign is required before
  // the file is called an installer.
  if (has("\x05summaryinformation") && (anyStartsWith("!") || has("msi")))
    return signature(Family::executable, "Windows Installer package (MSI)");
  return signature(Family::office, "OLE compound file");
}

// One line of a desktop entry as a launcher reads it: leading blanks and a trailing CR go.
std::string_view entryLine(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// With the lengths equal, a matching prefix is the whole text. Callers pass the second argument in
// lower case.
bool equalsIgnoringAsciiCase(std::string_view text, std::string_view lower) {
  return text.size() == lower.size() && startsWithIgnoringAsciiCase(text, lower);
}

// A desktop entry of type Application runs its Exec line when opened from a file manager,
// whatever the file is called. Comments and blank lines may come before its group; its keys
// are read until the next group begins.
bool isDesktopLauncher(std::string_view text) {
  // The caller passes the raw bytes, not its own cleaned copy, so a byte order mark is still in
  // place and would hide the first group header.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  bool inEntry = false;
  // Each pass consumes one line, so the walk is bounded by the attachment.
  for (std::size_t start = 0; start < text.size();) {
    // A last line without a newline ends at the end of the text; start then lands one past the
    // size and the loop stops.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = entryLine(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // A second group header ends the entry, so a Type key in a later group does not count.
      if (inEntry) return false;
      if (!equalsIgnoringAsciiCase(line, "[desktop entry]")) return false;
      inEntry = true;
      continue;
    }
    // A line other than a blank or a comment before the group header means this is no desktop
    // entry, and ordinary text is mostly turned away here on its first line.
    if (!inEntry) return false;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // For "Type = Application" the key is cut to "Type" and the value to "Application", so blanks
    // around the equals sign do not matter.
    std::string_view key = line.substr(0, equals);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    if (!equalsIgnoringAsciiCase(key, "type")) continue;
    std::string_view value = entryLine(line.substr(equals + 1));
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    // The first Type key settles the answer: "Type=Link" returns false without reading further.
    return equalsIgnoringAsciiCase(value, "application");
  }
  return false;
}

// Judges data that matched no signature. Markup is sought in a lower-cased copy of the first 4096
// bytes, while the desktop entry test reads the whole data, since comments of any length may come
// before its group.
DetectedType textKind(ByteView data) {
  auto head = data.first(std::min(data.size(), textSniffBytes));
  if (head.empty()) return {Family::unknown, "empty", false};
  // One zero byte within the first 4096 is enough to call the data binary, so the text tests below
  // see none in that part.
  if (std::find(head.begin(), head.end(), 0) != head.end())
    return {Family::unknown, "binary data (no known signature)", false};

  std::string text = unicode::toLowerFull(validUtf8(head));
  // The mark takes three bytes in UTF-8. Left in place, it would keep the tags below from matching
  // at the start.
  if (text.starts_with("\uFEFF")) text.erase(0, 3);
  text = unicode::trimWhiteSpaceAndNewlines(text);

  for (std::string_view tag : {"<!doctype html", "<html", "<head", "<body"})
    if (text.starts_with(tag)) return signature(Family::web, "HTML document");
  const DetectedType svg = signature(Family::web, "SVG image (can contain script)");
  if (text.starts_with("<svg")) return svg;
  // An XML declaration, comments or a doctype may come before the root element, so here the tag is
  // searched for throughout the sniffed text.
  if (text.starts_with("<?xml") && text.find("<svg") != std::string::npos) return svg;
  if (isDesktopLauncher(asChars(data))) return signature(Family::shortcut, "Linux desktop launcher (.desktop)");
  return {Family::text, "text", false};
}

}  // namespace

// Tries the signatures from top to bottom and returns at the first that fits. Empty data matches
// none of them and comes out of textKind as unknown, "empty".
DetectedType detect(ByteView data) {
  const ByteView header = data.first(std::min(data.size(), headerSize));
  auto starts = [&](std::string_view bytes, std::size_t offset = 0) { return matchesAt(header, bytes, offset); };
  auto startsAny = [&](std::initializer_list<std::string_view> options) {
    return std::any_of(options.begin(), options.end(), [&](std::string_view s) { return starts(s); });
  };
  using namespace std::string_view_literals;

  if (starts("%PDF-")) return signature(Family::pdf, "PDF document");
  // The whole data goes along, because the PE header usually lies beyond the 64 header bytes.
  if (starts("MZ")) return peKind(data);
  // An AppImage marks its ELF header's padding with "AI" and its type.
  if (starts("\177ELF") && (starts("AI\x01", 8) || starts("AI\x02", 8)))
    return signature(Family::executable, "Linux AppImage (a program)");
  // The literal is split because a hex escape takes in every hex digit after it: unsplit, the E of
  // "ELF" would become part of the escape.
  if (starts("\x7F" "ELF")) return signature(Family::executable, "Linux/Unix executable (ELF)");
  if (startsAny({"\xCF\xFA\xED\xFE", "\xCE\xFA\xED\xFE", "\xFE\xED\xFA\xCF", "\xFE\xED\xFA\xCE"}))
    return signature(Family::executable, "macOS executable (Mach-O)");
  // Universal binaries and Java classes share this magic; a universal binary's next word
  // is its small architecture count, a class file's its much larger format version.
  if (auto word = ByteReader(header).u32be(4); starts("\xCA\xFE\xBA\xBE") && word) {
    // A universal binary with 2 architectures has the word 2. A Java 8 class file has minor
    // version 0 and major version 52, which reads as 52 and goes to the next line.
    if (*word <= 19) return signature(Family::executable, "macOS universal executable (Mach-O)");
    return signature(Family::executable, "Java class file");
  }
  // The sv suffix keeps the embedded zero bytes. Without it the signature would end after its
  // first byte, and text that starts with "L" would match.
  if (starts("\x4C\x00\x00\x00\x01\x14\x02\x00"sv)) return signature(Family::shortcut, "Windows shortcut (.lnk)");
  if (starts("#!")) return signature(Family::script, "script (starts with #!)");
  if (startsAny({"PK\x03\x04", "PK\x05\x06", "PK\x07\x08"})) return zipKind(data);
  if (starts("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return oleKind(data);
  if (starts("{\\rtf")) return signature(Family::rtf, "RTF document");
  if (starts("\x89PNG")) return signature(Family::image, "PNG image");
  if (starts("\xFF\xD8\xFF")) return signature(Family::image, "JPEG image");
  if (starts("GIF8")) return signature(Family::image, "GIF image");
  // Two letters alone are too common in text; the header size field must look sane.
  if (starts("BM") && data.size() >= 27 && data[14] <= 199 && data[15] == 0)
    return signature(Family::image, "BMP image");
  if (startsAny({"II\x2A\x00"sv, "MM\x00\x2A"sv})) return signature(Family::image, "TIFF image");
  // Bytes 4 to 7 of a RIFF file hold its size, so the form name is compared at offset 8. Other
  // RIFF forms fall through to the later checks.
  if (starts("RIFF") && starts("WEBP", 8)) return signature(Family::image, "WebP image");
  if (starts("RIFF") && starts("WAVE", 8)) return signature(Family::media, "WAV audio");
  // The first four bytes are the size of the box and vary, which is why the match starts at offset
  // 4.
  if (starts("ftyp", 4)) return brandKind(header);
  if (starts("ID3") || starts("\xFF\xFB")) return signature(Family::media, "MP3 audio");
  // Four bytes that are mostly zero prove little, so the image count after them must also be
  // plausible: the low byte nonzero and the high byte zero, meaning 1 to 255 images.
  if (starts("\x00\x00\x01\x00"sv) && header.size() >= 6 && header[4] != 0 && header[5] == 0)
    return signature(Family::image, "Windows icon");
  if (starts("\x1F\x8B")) return signature(Family::archive, "gzip archive");
  if (starts("BZh")) return signature(Family::archive, "bzip2 archive");
  if (starts("\xFD" "7zXZ\x00"sv)) return signature(Family::archive, "xz archive");
  if (starts("7z\xBC\xAF\x27\x1C")) return signature(Family::archive, "7-Zip archive");
  if (starts("Rar!")) return signature(Family::archive, "RAR archive");
  if (starts("MSCF")) return signature(Family::archive, "Windows cabinet (.cab)");
  // The tar magic stands at byte 257, outside the header slice, so the whole data is compared.
  if (data.size() >= 263 && matchesAt(data, "ustar", 257)) return signature(Family::archive, "tar archive");
  if (starts("conectix")) return signature(Family::diskImage, "virtual hard disk (VHD)");
  if (starts("vhdxfile")) return signature(Family::diskImage, "virtual hard disk (VHDX)");
  // The volume descriptors start after 16 sectors of 2048 bytes, at 32768, and the identifier
  // follows one type byte. Its five bytes end at 32774, hence the size test.
  if (data.size() >= 32774 && matchesAt(data, "CD001", 32769)) return signature(Family::diskImage, "ISO disk image");
  // A disk image of this kind carries its mark in a trailer, the last 512 bytes. The size test
  // comes first, since the subtraction would wrap on shorter data.
  if (data.size() >= 512 && matchesAt(data, "koly", data.size() - 512))
    return signature(Family::diskImage, "Apple disk image (DMG)");
  return textKind(data);
}

}  // namespace letterwise::FileSniffer
