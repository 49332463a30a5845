#include "LetterwiseKit/Confinement/ChildOutput.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <vector>

namespace letterwise {
namespace {

// Nothing a child writes can act on the terminal its parent writes to: each control
// character, and each byte that is not part of a well-formed character, is shown as text.
TEST(ChildOutputTests, ControlCharactersAreMadeVisible) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"plain words", "plain words"},
      {"tab\tstays", "tab\tstays"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},
      {"\x1b]52;c;dHlwZWQ=\x1b\\", "\\x1b]52;c;dHlwZWQ=\\x1b\\\\"},
      {"cr\rover", "cr\\x0dover"},
      {"del\x7f", "del\\x7f"},
      {"c1 \xc2\x9b csi", "c1 \\u{009b} csi"},
      {"bare \x9b csi", "bare \\x9b csi"},
      {"caf\xc3\xa9 \xe2\x80\x94 ok", "caf\xc3\xa9 \xe2\x80\x94 ok"},
      {"cut \xe2\x80", "cut \\xe2\\x80"},
      {std::string("nul\0", 4), "nul\\x00"},
  };
  for (const auto& [line, shown] : cases) EXPECT_EQ(ChildOutput::visible(line), shown) << line;
}

// A child gets nothing to read on 0, writes nowhere on 1, and its parent gets what it writes
// on 2 line by line, made visible.
TEST(ChildOutputTests, AChildsLinesReachItsParentMadeVisible) {
  ChildOutput output;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!output.placeInChild()) ::_exit(2);
    char typed[16];
    const bool nothingTyped = ::read(STDIN_FILENO, typed, sizeof typed) == 0;
    const bool outputGoesNowhere = ::write(STDOUT_FILENO, "lost\n", 5) == 5;
    const std::string said = std::string(nothingTyped && outputGoesNowhere ? "fine" : "wrong") +
                             "\nsecond \x1b[2J line\n" + std::string(5000, 'x') + "\nunended";
    (void)!::write(STDERR_FILENO, said.data(), said.size());
    ::_exit(0);
  }
  std::mutex mutex;
  std::vector<std::string> lines;
  output.relay([&](const std::string& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  });
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  output.finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "fine");
  EXPECT_EQ(lines[1], "second \\x1b[2J line");
  EXPECT_EQ(lines[2], std::string(ChildOutput::maxLineBytes, 'x'));
  EXPECT_EQ(lines[3], std::string(5000 - ChildOutput::maxLineBytes, 'x'));
  EXPECT_EQ(lines[4], "unended");
}

}  // namespace
}  // namespace letterwise
