#include <iostream>

#include "Commands.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Platform/FileReader.hpp"

namespace letterwise::app {

int runDetect(const Arguments& arguments) {
  if (arguments.size() != 1) throw UsageError{"detect takes one file."};
  std::filesystem::path path = arguments[0];
  Bytes data = readWholeFile(path);
  std::cout << toString(detectMailFormat(data, path.filename().string())) << "\n";
  return exitSuccess;
}

}  // namespace letterwise::app
