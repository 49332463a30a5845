/*
 * Turns a compound file's directory into a list of UTF-8 names, using a reader that lives only for
 * the call, and answers a refused file with an empty list.
 */
#include "LetterwiseKit/Containers/OLEDirectory.hpp"

#include <algorithm>

#include "LetterwiseKit/Containers/NativeCFB.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::OLEDirectory {

std::vector<std::string> names(ByteView file, std::size_t limit) {
  try {
    NativeCFB reader(file);
    const auto& entries = reader.entries();
    // The limit shortens only the list: the reader has already built the whole tree.
    std::size_t count = std::min(entries.size(), limit);
    std::vector<std::string> result;
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i) result.push_back(utf16ToUtf8(entries[i].name));
    return result;
  } catch (const MailParseError&) {
    // A file the reader refuses simply has no names to show.
    return {};
  }
}

}  // namespace letterwise::OLEDirectory
