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

std::optional<std::vector<std::filesystem::path>> decode(std::string_view bytes) {
  if (bytes.size() > maxBytes || !bytes.starts_with(magic)) return std::nullopt;
  bytes.remove_prefix(magic.size());
  if (!bytes.empty() && bytes.back() != '\0') return std::nullopt;
  std::vector<std::filesystem::path> paths;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\0');
    std::string_view path = bytes.substr(0, end);
    if (path.empty() || path.front() != '/' || paths.size() == maxPaths) return std::nullopt;
    paths.emplace_back(std::string(path));
    bytes.remove_prefix(end + 1);
  }
  return paths;
}

}  // namespace letterwise::InstanceMessage
