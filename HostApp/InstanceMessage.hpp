#pragma once

// What a second launch sends the running instance: the paths it was asked to open, nothing
// else. A magic word, then each absolute path ended by a NUL byte. Anything that is not
// exactly that is dropped whole.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace letterwise::InstanceMessage {

inline constexpr std::string_view magic{"letterwise-open\0", 16};
// Far above any real launch; bounds what the running instance reads from a peer.
inline constexpr std::size_t maxBytes = 1 << 20;
inline constexpr std::size_t maxPaths = 10'000;

// The paths must be absolute.
std::string encode(const std::vector<std::filesystem::path>& paths);

// The paths in as many messages as the caps ask for, in their order, each one a running
// instance takes whole; none when a path is too long to travel in any message.
std::optional<std::vector<std::string>> encodeWithinCaps(const std::vector<std::filesystem::path>& paths);

// The paths, or none when the bytes are not a whole message of absolute paths within the caps.
std::optional<std::vector<std::filesystem::path>> decode(std::string_view bytes);

}  // namespace letterwise::InstanceMessage
