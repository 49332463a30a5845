#include "Support/TestPaths.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace letterwise::test {

std::filesystem::path sourceDir() { return LW_SOURCE_DIR; }

std::optional<std::filesystem::path> corpusDir() {
  // A worktree lies one level deeper than the main checkout; LW_CORPUS_DIR points it there.
  const char* override = std::getenv("LW_CORPUS_DIR");
  auto dir = override && *override ? std::filesystem::path(override) : sourceDir().parent_path() / "shared" / "corpus";
  if (std::filesystem::is_directory(dir)) return dir;
  // CI promises the sweeps over the corpus: there a missing corpus fails the test that wanted
  // it rather than letting it skip unseen.
  const char* ci = std::getenv("CI");
  if (ci && std::string_view(ci) == "true")
    ADD_FAILURE() << "CI=true, and there is no corpus at " << dir << " (LW_CORPUS_DIR names another place)";
  return std::nullopt;
}

std::vector<std::filesystem::path> corpusFiles(const std::vector<std::string>& extensions) {
  std::vector<std::filesystem::path> files;
  auto dir = corpusDir();
  if (!dir) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(*dir)) {
    if (!entry.is_regular_file()) continue;
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extensions.empty() || std::find(extensions.begin(), extensions.end(), ext) != extensions.end())
      files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

Bytes readFixture(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read fixture " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace letterwise::test
