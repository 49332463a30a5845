// Rewrites the keyboard-shortcut section of USER.md from the shortcut table, or with --check
// only says whether it is current.
// Usage: keyboard-shortcuts [--check] REPOSITORY
// Exit status: 0 written or current, 1 stale (with --check) or refused, 2 usage.

#include <iostream>
#include <string>
#include <string_view>

#include "LetterwiseKit/Help/KeyboardShortcuts.hpp"
#include "LetterwiseKit/Platform/FileReader.hpp"
#include "RepositoryFile.hpp"

using namespace letterwise;

int main(int argc, char** argv) {
  const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::cerr << "Usage: keyboard-shortcuts [--check] REPOSITORY\n";
    return 2;
  }
  const std::filesystem::path guide = std::filesystem::path(argv[argc - 1]) / KeyboardShortcuts::userGuidePath;
  std::string before, after;
  try {
    Bytes bytes = readWholeFile(guide);
    before.assign(bytes.begin(), bytes.end());
    after = KeyboardShortcuts::regenerated(before);
  } catch (const Error& error) {
    std::cerr << "keyboard-shortcuts: " << guide.string() << ": " << error.sentence() << "\n";
    return 1;
  }
  if (check) {
    if (after == before) return 0;
    std::cerr << "keyboard-shortcuts: " << guide.string()
              << " is stale: run scripts/keyboard-shortcuts.sh and commit the result\n";
    return 1;
  }
  if (after != before && !writeRepositoryFile(guide, after)) {
    std::cerr << "keyboard-shortcuts: cannot write " << guide.string() << "\n";
    return 1;
  }
  return 0;
}
