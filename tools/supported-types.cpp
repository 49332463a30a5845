// Rewrites the generated sections of the Info.plist files from the supported-types table.
// Usage: supported-types REPOSITORY
// Every file is made first; nothing is written unless all of them could be made.

#include <iostream>
#include <string>
#include <vector>

#include "LetterwiseKit/Platform/FileReader.hpp"
#include "LetterwiseKit/Types/SupportedTypes.hpp"
#include "RepositoryFile.hpp"

namespace {

using namespace letterwise;

struct Rewrite {
  std::filesystem::path path;
  std::string text;
  bool changed = false;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: supported-types REPOSITORY\n";
    return 2;
  }
  std::filesystem::path root = argv[1];
  std::vector<Rewrite> rewrites;
  for (auto section : allCases<SupportedTypes::Section>()) {
    std::string relative(SupportedTypes::path(section));
    try {
      Bytes bytes = readWholeFile(root / relative);
      std::string before(bytes.begin(), bytes.end());
      std::string after = SupportedTypes::regenerated(before, section, SupportedTypes::all());
      rewrites.push_back({root / relative, after, after != before});
    } catch (const Error& error) {
      std::cerr << "supported-types: " << relative << ": " << error.sentence() << "\n";
      return 1;
    }
  }
  for (const auto& rewrite : rewrites) {
    if (!rewrite.changed) continue;
    if (!writeRepositoryFile(rewrite.path, rewrite.text)) {
      std::cerr << "supported-types: cannot write " << rewrite.path.string() << "\n";
      return 1;
    }
    std::cout << "supported-types: rewrote " << rewrite.path.string() << "\n";
  }
  return 0;
}
