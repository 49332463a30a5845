// Writes letterwise.desktop from the supported-types table.
// Usage: desktop-entry OUTPUT

#include <fstream>
#include <iostream>

#include "LetterwiseKit/Types/DesktopEntry.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "Usage: desktop-entry OUTPUT\n";
    return 2;
  }
  std::string text = letterwise::DesktopEntry::text(letterwise::SupportedTypes::all());
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) {
    std::cerr << "desktop-entry: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
