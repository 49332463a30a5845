#include "LetterwiseKit/Analysis/Headers/MSGOutline.hpp"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "LetterwiseKit/Containers/NativeCFB.hpp"
#include "LetterwiseKit/Platform/ByteCountFormatter.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::MSGOutline {
namespace {

using Entries = std::vector<NativeCFB::Entry>;

std::string upperName(const NativeCFB::Entry& entry) { return unicode::toUpperFull(utf16ToUtf8(entry.name)); }
std::string lowerName(const NativeCFB::Entry& entry) { return unicode::toLowerFull(utf16ToUtf8(entry.name)); }

// The names of the stream children of a directory entry, upper-cased for the property tests.
std::vector<std::string> streams(const Entries& entries, int index) {
  std::vector<std::string> names;
  for (int child : entries[static_cast<std::size_t>(index)].children) {
    const auto& entry = entries[static_cast<std::size_t>(child)];
    if (entry.type == NativeCFB::EntryType::stream) names.push_back(upperName(entry));
  }
  return names;
}

bool has(const std::vector<std::string>& upperNames, std::string_view propertyID) {
  const std::string prefix = "__SUBSTG1.0_" + std::string(propertyID);
  return std::any_of(upperNames.begin(), upperNames.end(), [&](const auto& name) { return name.starts_with(prefix); });
}

// A version 4 file may declare a size beyond what a signed 64-bit count holds.
std::int64_t byteCount(double size) {
  if (!(size > 0)) return 0;
  if (size >= 9223372036854775807.0) return INT64_MAX;
  return static_cast<std::int64_t>(size);
}

std::string bodyLine(const Entries& entries) {
  const auto names = streams(entries, 0);
  std::string present;
  for (const auto& [id, label] : {std::pair{"1000", "plain text"}, {"1013", "HTML"}, {"1009", "compressed RTF"}}) {
    if (!has(names, id)) continue;
    if (!present.empty()) present += ", ";
    present += label;
  }
  return present.empty() ? "No message body" : "Body: " + present;
}

std::string transportLine(const Entries& entries) {
  for (const auto& entry : entries) {
    if (entry.parent == 0 && upperName(entry).starts_with("__SUBSTG1.0_007D"))
      return "Internet transport headers (" + formatFileSize(byteCount(entry.size)) + ")";
  }
  return "No Internet transport headers";
}

std::string recipientLine(const Entries& entries) {
  const auto& children = entries[0].children;
  const auto count = std::count_if(children.begin(), children.end(), [&](int child) {
    return lowerName(entries[static_cast<std::size_t>(child)]).starts_with("__recip_version1.0_");
  });
  return std::to_string(count) + " recipient" + (count == 1 ? "" : "s");
}

bool isEmbeddedMessage(const Entries& entries, const NativeCFB::Entry& attachment) {
  return std::any_of(attachment.children.begin(), attachment.children.end(), [&](int child) {
    return upperName(entries[static_cast<std::size_t>(child)]).starts_with("__SUBSTG1.0_3701000D");
  });
}

}  // namespace

StructureOutline lines(ByteView file, std::optional<std::int64_t> maxLines) {
  StructureOutline outline;
  std::vector<NativeCFB::Entry> entries;
  try {
    entries = NativeCFB(file, NativeCFB::Reading::directoryTree).entries();
  } catch (const std::exception&) {
    outline.lines.push_back({0, "Outlook message (compound file could not be read for its outline)"});
    return outline;
  }
  outline.lines.push_back({0, "Outlook message (MAPI compound file)"});
  outline.lines.push_back({1, bodyLine(entries)});
  outline.lines.push_back({1, transportLine(entries)});
  outline.lines.push_back({1, recipientLine(entries)});

  std::int64_t number = 0;
  // Bounded by the directory, which the reader has already bounded.
  for (int child : entries[0].children) {
    const auto& entry = entries[static_cast<std::size_t>(child)];
    if (!lowerName(entry).starts_with("__attach_version1.0_")) continue;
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
