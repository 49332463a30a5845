#pragma once

// The system's words that would be false on Linux because they name something only macOS
// has, beside the nearest true Linux wording. Every such rewording is in this one table.

#include <array>
#include <string_view>

namespace letterwise {

struct Rewording {
  std::string_view original;
  std::string_view onLinux;
};

inline constexpr std::array<Rewording, 1> linuxRewordings{{
    {"macOS didn’t let Letterwise read it", "The system didn’t let Letterwise read it"},
}};

// The Linux wording of a text of the table; any other text unchanged.
constexpr std::string_view onLinux(std::string_view original) {
  for (const auto& rewording : linuxRewordings)
    if (rewording.original == original) return rewording.onLinux;
  return original;
}

}  // namespace letterwise
