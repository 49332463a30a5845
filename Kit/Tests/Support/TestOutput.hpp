#pragma once

#include <filesystem>

namespace letterwise::test {

// Where tests leave pictures of what they drew: LW_TEST_OUTPUT_DIR, else a folder in the
// system's temporary folder. Made when missing.
std::filesystem::path testOutputDir();

}  // namespace letterwise::test
