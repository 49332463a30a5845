#pragma once

// The folder that the programs of one group share, and the signal one of them leaves for the
// others: `$XDG_DATA_HOME/letterwise/groups/<group id>/` (`~/.local/share` when the variable
// is unset or relative), made with mode 0700 on first use.

#include <filesystem>
#include <optional>
#include <string_view>

namespace letterwise::groupContainer {

// The group's folder, made when missing; none when it cannot be made, or when what stands
// there is a symbolic link, not a folder, another user's, or open to its group or to others:
// then what lies inside could have been put there by someone else.
std::optional<std::filesystem::path> folder(std::string_view groupID);

// The same below a data folder given here in place of the environment's.
std::optional<std::filesystem::path> folder(std::string_view groupID, const std::filesystem::path& dataHome);

// The data folder from the environment.
std::filesystem::path dataHome();

// Tells the group's watchers that something is ready: an empty file named `name` atomically
// replaces the one in the folder, so a watcher sees one arrival (inotify's moved-to). True when
// it was placed.
bool postSignal(const std::filesystem::path& container, std::string_view name);

}  // namespace letterwise::groupContainer
