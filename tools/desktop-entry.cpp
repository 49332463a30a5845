// Writes letterwise.desktop from the supported-types table, for the program at PROGRAM.
// Usage: desktop-entry OUTPUT PROGRAM

#include <fstream>
#include <iostream>

#include "LetterwiseKit/Types/DesktopEntry.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "Usage: desktop-entry OUTPUT PROGRAM\n";
    return 2;
  }
  const auto text = letterwise::DesktopEntry::text(letterwise::SupportedTypes::all(), argv[2]);
  if (!text) {
    std::cerr << "desktop-entry: a desktop entry cannot name the program " << argv[2] << "\n";
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(text->data(), static_cast<std::streamsize>(text->size()));
  out.close();
  if (!out) {
    std::cerr << "desktop-entry: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
