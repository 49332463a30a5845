#pragma once

// The folder that the programs of one group share, and the signal one of them leaves for the
// others: `$XDG_DATA_HOME/letterwise/groups/<group id>/` (`~/.local/share` when the variable
// is unset or relative), made with mode 0700 by the first that writes into it; one that only
// reads or waits makes nothing.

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

// Where the group's folder is or would be; none for an identifier that is not one folder name.
std::optional<std::filesystem::path> place(std::string_view groupID);
std::optional<std::filesystem::path> place(std::string_view groupID, const std::filesystem::path& dataHome);

// The folder at `place`, none when it is not there or not to be used (as folder() says); made()
// makes it first when missing.
std::optional<std::filesystem::path> existing(const std::filesystem::path& place);
std::optional<std::filesystem::path> made(const std::filesystem::path& place);

// The data folder from the environment.
std::filesystem::path dataHome();

// Tells the group's watchers that something is ready: an empty file named `name` atomically
// replaces the one in the folder, so a watcher sees one arrival (inotify's moved-to). True when
// it was placed.
bool postSignal(const std::filesystem::path& container, std::string_view name);

}  // namespace letterwise::groupContainer
