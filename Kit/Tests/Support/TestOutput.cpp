/*
 * Resolves the output folder afresh on each call; an empty variable counts as unset, and a folder
 * that already exists keeps its contents.
 */
#include "Support/TestOutput.hpp"

#include <cstdlib>

namespace letterwise::test {

std::filesystem::path testOutputDir() {
  const char* dir = std::getenv("LW_TEST_OUTPUT_DIR");
  std::filesystem::path path = dir && *dir ? std::filesystem::path(dir)
                                           : std::filesystem::temp_directory_path() / "letterwise-test-output";
  std::filesystem::create_directories(path);
  return path;
}

}  // namespace letterwise::test
