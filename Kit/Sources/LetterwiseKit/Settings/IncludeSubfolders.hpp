#pragma once

// Whether "Open Folder…" also looks in the folders inside: the user's own answer, as the General
// settings pane shows and changes it. An administrator may force the same key; the host reads
// the setting in force through OpenFolderSetting.

#include <string_view>

#include "LetterwiseKit/Settings/Store/UserSettings.hpp"

namespace letterwise::IncludeSubfolders {

inline constexpr std::string_view defaultsKey = "OpenFolderIncludesSubfolders";

// A missing key, or one that is not a Boolean, reads as false.
bool stored(const UserSettings& defaults);
// May throw PlatformError.
void store(bool include, const UserSettings& defaults);

}  // namespace letterwise::IncludeSubfolders
