#include "LetterwiseKit/Analysis/Headers/MSGOutline.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Containers/NativeCFB.hpp"
#include "LetterwiseKit/Platform/ByteCountFormatter.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Ascii.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::MSGOutline {
namespace {

using Entries = std::vector<NativeCFB::Entry>;

enum class Case { upper, lower };

// Whether the entry's name, in the case given, starts with `prefix`. A file of thousands of
// attachments asks this for every entry, so an ASCII name, which nearly every name is, is
// compared where it lies; any other takes the full case mapping, under which a few letters
// (the long s, some ligatures) become ASCII ones.
bool nameStartsWith(const NativeCFB::Entry& entry, std::string_view prefix, Case inCase) {
  const JSString& name = entry.name;
  if (std::any_of(name.begin(), name.end(), [](char16_t unit) { return unit >= 0x80; })) {
    const std::string utf8 = utf16ToUtf8(name);
    return (inCase == Case::upper ? unicode::toUpperFull(utf8) : unicode::toLowerFull(utf8)).starts_with(prefix);
  }
  if (name.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char16_t unit = inCase == Case::upper ? ascii::toUpper(name[i]) : ascii::toLower(name[i]);
    if (unit != static_cast<unsigned char>(prefix[i])) return false;
  }
  return true;
}

// `stream` names a property's stream up to its type: "__SUBSTG1.0_" and the tag's first digits.
bool isProperty(const NativeCFB::Entry& entry, std::string_view stream) {
  return nameStartsWith(entry, stream, Case::upper);
}

// Whether a stream child of the entry at `index` holds the property.
bool has(const Entries& entries, int index, std::string_view stream) {
  const auto& children = entries[static_cast<std::size_t>(index)].children;
  return std::any_of(children.begin(), children.end(), [&](int child) {
    const auto& entry = entries[static_cast<std::size_t>(child)];
    return entry.type == NativeCFB::EntryType::stream && isProperty(entry, stream);
  });
}

// A version 4 file may declare a size beyond what a signed 64-bit count holds.
std::int64_t byteCount(double size) {
  if (!(size > 0)) return 0;
  if (size >= 9223372036854775807.0) return INT64_MAX;
  return static_cast<std::int64_t>(size);
}

std::string bodyLine(const Entries& entries) {
  std::string present;
  for (const auto& [stream, label] : {std::pair{"__SUBSTG1.0_1000", "plain text"},
                                      {"__SUBSTG1.0_1013", "HTML"},
                                      {"__SUBSTG1.0_1009", "compressed RTF"}}) {
    if (!has(entries, 0, stream)) continue;
    if (!present.empty()) present += ", ";
    present += label;
  }
  return present.empty() ? "No message body" : "Body: " + present;
}

std::string transportLine(const Entries& entries) {
  for (const auto& entry : entries) {
    if (entry.parent == 0 && isProperty(entry, "__SUBSTG1.0_007D"))
      return "Internet transport headers (" + formatFileSize(byteCount(entry.size)) + ")";
  }
  return "No Internet transport headers";
}

std::string recipientLine(const Entries& entries) {
  const auto& children = entries[0].children;
  const auto count = std::count_if(children.begin(), children.end(), [&](int child) {
    return nameStartsWith(entries[static_cast<std::size_t>(child)], "__recip_version1.0_", Case::lower);
  });
  return std::to_string(count) + " recipient" + (count == 1 ? "" : "s");
}

bool isEmbeddedMessage(const Entries& entries, const NativeCFB::Entry& attachment) {
  return std::any_of(attachment.children.begin(), attachment.children.end(), [&](int child) {
    return isProperty(entries[static_cast<std::size_t>(child)], "__SUBSTG1.0_3701000D");
  });
}

}  // namespace

StructureOutline lines(ByteView file, std::optional<std::int64_t> maxLines) {
  StructureOutline outline;
  std::optional<NativeCFB> cfb;
  try {
    cfb.emplace(file, NativeCFB::Reading::directoryTree);
  } catch (const std::exception&) {
    outline.lines.push_back({0, "Outlook message (compound file could not be read for its outline)"});
    return outline;
  }
  const Entries& entries = cfb->entries();
  outline.lines.push_back({0, "Outlook message (MAPI compound file)"});
  outline.lines.push_back({1, bodyLine(entries)});
  outline.lines.push_back({1, transportLine(entries)});
  outline.lines.push_back({1, recipientLine(entries)});

  std::int64_t number = 0;
  // Bounded by the directory, which the reader has already bounded.
  for (int child : entries[0].children) {
    const auto& entry = entries[static_cast<std::size_t>(child)];
    if (!nameStartsWith(entry, "__attach_version1.0_", Case::lower)) continue;
    if (maxLines && static_cast<std::int64_t>(outline.lines.size()) >= *maxLines) {
      outline.truncated = true;
      break;
    }
    ++number;
    outline.lines.push_back(
        {1, "Attachment " + std::to_string(number) + ": " + (isEmbeddedMessage(entries, entry) ? "embedded message" : "file")});
  }
  return outline;
}

}  // namespace letterwise::MSGOutline
