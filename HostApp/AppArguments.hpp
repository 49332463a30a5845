#pragma once

// letterwise-app [--screenshot FILE.png] [PATH…]

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace letterwise {

struct AppArguments {
  std::optional<std::filesystem::path> screenshot;
  std::vector<std::filesystem::path> paths;

  friend bool operator==(const AppArguments&, const AppArguments&) = default;
};

inline constexpr const char* appUsage = "usage: letterwise-app [--screenshot FILE.png] [PATH…]";

// The arguments after the program's name, or the sentence saying what is wrong with them.
// "--" ends the options; "-" alone is a path.
std::variant<AppArguments, std::string> parseAppArguments(const std::vector<std::string>& arguments);

}  // namespace letterwise
