/*
 * Checks which tools the helper will start and how a started program is run. The first two tests
 * go through SystemTools::run, for refused paths and for a permitted tool that is missing. The
 * last calls runToEnd directly with /bin/sh, which SystemTools itself would refuse, to see exit
 * status, output and descriptors.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SystemTools.hpp"

namespace letterwise {
namespace {

TEST(SystemToolsTests, OnlyTheTwoToolsRunAndOnlyByTheirExactPaths) {
  EXPECT_EQ(SystemTools::allowed(), (std::set<std::string>{"/usr/bin/pluginkit", "/usr/bin/qlmanage"}));
  SystemTools tools;
  struct Case {
    std::string tool;
    std::vector<std::string> arguments;
  };
  // Paths are compared as text, so even spellings that lead to the same file are refused, as is
  // one with a trailing space.
  const std::vector<Case> refused{
      {"/bin/sh", {"-c", "echo ran"}}, {"/usr/bin/../bin/pluginkit", {"-m"}}, {"/usr//bin/pluginkit", {"-m"}},
      {"pluginkit", {"-m"}},           {"/usr/bin/pluginkit ", {}},
  };
  for (const auto& c : refused) {
    QLSwitchToolRun run = tools.run(c.tool, c.arguments);
    EXPECT_EQ(run, (QLSwitchToolRun{c.tool, c.arguments, -1, "refused: not a tool this helper may run", std::nullopt}))
        << c.tool;
  }
}

TEST(SystemToolsTests, AToolThatIsNotThereCannotStart) {
  if (std::filesystem::exists("/usr/bin/pluginkit")) GTEST_SKIP() << "this machine has a pluginkit";
  QLSwitchToolRun run = SystemTools().run("/usr/bin/pluginkit", {"-m"});
  EXPECT_EQ(run.status, -1);
  EXPECT_EQ(run.output, "could not start: No such file or directory");
  EXPECT_EQ(run.arguments, std::vector<std::string>{"-m"});
  EXPECT_EQ(run.seconds, std::nullopt);
}

TEST(SystemToolsTests, AToolRunsToItsEndWithOnePipeAndNothingElseOfOurs) {
  // A descriptor of ours that a careless spawn would hand on.
  int stray = ::open("/dev/null", O_RDONLY);
  // Above the three standard descriptors, so that if inherited it would add a line to the `ls`
  // case.
  ASSERT_GE(stray, 3);
  struct Case {
    const char* script;
    std::int32_t status;
    std::string output;
  };
  // Output keeps its leading spaces but loses trailing white space, as the last case shows. Status
  // 15 is the number of SIGTERM, not an exit code.
  const std::vector<Case> cases{
      {"echo only to standard error >&2; exit 3", 3, "only to standard error"},
      {"echo out; echo err >&2; echo out again", 0, "out\nerr\nout again"},
      {"cat; echo \"read $(wc -c)\"", 0, "read 0"},  // standard input is empty
      {"ls /proc/self/fd", 0, "0\n1\n2\n3"},         // ls's own 3 is the folder it lists
      {"kill -TERM $$", 15, ""},
      {"printf '  spaced \\n\\n'", 0, "  spaced"},
  };
  for (const auto& c : cases) {
    ToolExit exit = runToEnd("/bin/sh", {"-c", c.script});
    EXPECT_TRUE(exit.started) << c.script;
    EXPECT_EQ(exit.status, c.status) << c.script;
    EXPECT_EQ(exit.output, c.output) << c.script;
  }
  ::close(stray);
}

}  // namespace
}  // namespace letterwise
