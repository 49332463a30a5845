#pragma once

// Where files opened from outside a window go (the path arguments, a second launch, the
// recent items, the Open… dialog): added to the current window, or into a new one. And whether
// an opened folder brings its subfolders. Both are read afresh on every open, an
// administrator's forced value before the user's own.

#include <array>
#include <string_view>
#include <utility>

#include "LetterwiseKit/Model/Enum.hpp"
#include "LetterwiseKit/Settings/Store/ManagedSettings.hpp"
#include "LetterwiseKit/Settings/Store/UserSettings.hpp"

namespace letterwise {

enum class OpenFilesIn { currentWindow, newWindow };

template <>
struct EnumNames<OpenFilesIn> {
  static constexpr std::array<std::pair<OpenFilesIn, std::string_view>, 2> table{{
      {OpenFilesIn::currentWindow, "currentWindow"},
      {OpenFilesIn::newWindow, "newWindow"},
  }};
};

// "Current window", "New window".
std::string_view title(OpenFilesIn choice);

namespace OpenFilesInSetting {

inline constexpr std::string_view defaultsKey = "OpenFilesIn";
inline constexpr std::string_view domain = "app.letterwise.mac";

// Exactly "newWindow" is a new window; a missing value, "currentWindow" and anything else are
// the current window. A forced value of any kind decides alone.
OpenFilesIn stored(const UserSettings& defaults, const ManagedPreferenceReader* managed = nullptr);
// Writes may throw PlatformError.
void store(OpenFilesIn choice, const UserSettings& defaults);

}  // namespace OpenFilesInSetting

namespace OpenFolderSetting {

inline constexpr std::string_view defaultsKey = "OpenFolderIncludesSubfolders";

// The forced value when one is forced, else the user's; true only for a Boolean true.
bool includesSubfolders(const UserSettings& defaults, const ManagedPreferenceReader* managed = nullptr);

}  // namespace OpenFolderSetting

}  // namespace letterwise
