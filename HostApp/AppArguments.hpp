#pragma once

// letterwise-app [--screenshot FILE.png] [--settings [PANE]] [PATH…]

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace letterwise {

struct AppArguments {
  std::optional<std::filesystem::path> screenshot;
  std::vector<std::filesystem::path> paths;
  // Open the settings window, at the pane of that title when one is named (empty: the last one).
  std::optional<std::string> settings;

  friend bool operator==(const AppArguments&, const AppArguments&) = default;
};

inline constexpr const char* appUsage = "usage: letterwise-app [--screenshot FILE.png] [--settings [PANE]] [PATH…]";

// The arguments after the program's name, or the sentence saying what is wrong with them.
// "--" ends the options; "-" alone is a path. The word after --settings is its pane unless it
// begins with "-" (write "--settings -- PATH" to open a path without naming a pane).
std::variant<AppArguments, std::string> parseAppArguments(const std::vector<std::string>& arguments);

}  // namespace letterwise
