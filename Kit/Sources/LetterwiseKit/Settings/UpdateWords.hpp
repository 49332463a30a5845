#pragma once

// Every text of the update check: the host's question and menu command, and the settings row.

#include <string_view>

#include "LetterwiseKit/Settings/UpdatePolicy.hpp"

namespace letterwise::UpdateWords {

inline constexpr std::string_view askTitle = "Check for updates automatically?";
inline constexpr std::string_view askBody =
    "Once a day while it’s open, Letterwise can check whether a newer version is available. The check sends "
    "only Letterwise’s name and version, never your email or files. You can change this in Settings ▸ Privacy "
    "& Security.";
inline constexpr std::string_view askYes = "Check Automatically";
inline constexpr std::string_view askNo = "Don’t Check";
inline constexpr std::string_view menuTitle = "Check for Updates…";
inline constexpr std::string_view settingsRow = "Updates:";
inline constexpr std::string_view checkbox = "Check for updates automatically";
inline constexpr std::string_view checkboxHelp =
    "Once a day while Letterwise is open. Sends only its name and version.";
inline constexpr std::string_view managedHelp = "Your organization keeps Letterwise up to date.";

struct NetworkWords {
  std::string_view status;
  std::string_view help;
  friend bool operator==(const NetworkWords&, const NetworkWords&) = default;
};

// What the settings say about the network under the policy.
NetworkWords network(const UpdatePolicy& policy);

}  // namespace letterwise::UpdateWords
