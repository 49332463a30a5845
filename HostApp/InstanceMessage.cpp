/*
 * Turns path lists into the bytes sent between launches and back. encodeWithinCaps() splits by the
 * same limits decode() enforces, so each message it makes from absolute, non-empty paths is
 * accepted.
 */
#include "InstanceMessage.hpp"

namespace letterwise::InstanceMessage {

std::string encode(const std::vector<std::filesystem::path>& paths) {
  std::string out(magic);
  for (const auto& path : paths) {
    out += path.native();
    out += '\0';
  }
  return out;
}

std::optional<std::vector<std::string>> encodeWithinCaps(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::string> messages;
  std::string message(magic);
  std::size_t count = 0;
  for (const auto& path : paths) {
    const std::size_t size = path.native().size() + 1;
    // The path's NUL and the 16-byte magic count too, so the longest path that fits has 1,048,559
    // bytes.
    if (magic.size() + size > maxBytes) return std::nullopt;
    // 25,000 short paths travel as 10,000, 10,000 and 5,000.
    if (count == maxPaths || message.size() + size > maxBytes) {
      messages.push_back(std::move(message));
      message = std::string(magic);
      count = 0;
    }
    message += path.native();
    message += '\0';
    ++count;
  }
  messages.push_back(std::move(message));
  return messages;
}

std::optional<std::vector<std::filesystem::path>> decode(std::string_view bytes) {
  if (bytes.size() > maxBytes || !bytes.starts_with(magic)) return std::nullopt;
  bytes.remove_prefix(magic.size());
  if (!bytes.empty() && bytes.back() != '\0') return std::nullopt;
  std::vector<std::filesystem::path> paths;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\0');
    std::string_view path = bytes.substr(0, end);
    // One bad path refuses the whole message; two NULs in a row make an empty path.
    if (path.empty() || path.front() != '/' || paths.size() == maxPaths) return std::nullopt;
    paths.emplace_back(std::string(path));
    bytes.remove_prefix(end + 1);
  }
  return paths;
}

}  // namespace letterwise::InstanceMessage
