#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PreviewProgram.hpp"
#include "Support/TempDir.hpp"
#include "Support/TestPaths.hpp"
#include "TextPattern.hpp"

extern char** environ;

namespace letterwise {
namespace {

namespace fs = std::filesystem;

struct Finished {
  int status = -1;
  std::string standardError;
  double seconds = 0;
};

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a build of the program to its end, with `extra` added to the environment.
Finished run(const char* program, std::vector<std::string> arguments, std::vector<std::string> extra = {}) {
  test::TempDir dir;
  const fs::path errors = dir.path() / "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  arguments.insert(arguments.begin(), program);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen"};
  for (char** variable = environ; *variable; ++variable) environment.emplace_back(*variable);
  for (auto& variable : extra) environment.push_back(variable);
  std::vector<char*> envp;
  // Later entries win: put them first.
  for (auto it = environment.rbegin(); it != environment.rend(); ++it) envp.push_back(it->data());
  envp.push_back(nullptr);

  const auto started = std::chrono::steady_clock::now();
  pid_t pid = 0;
  Finished finished;
  if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data()) != 0) return finished;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  ::waitpid(pid, &status, 0);
  finished.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  finished.standardError = contents(errors);
  return finished;
}

std::string sample(const char* name) { return (test::sourceDir() / "samples" / name).string(); }
std::string sizeOf(const std::string& path) { return std::to_string(fs::file_size(path)); }

using test::containsPattern;
using test::patternMatches;

TEST(PreviewProgramTests, ArgumentsAreReadInOrderAndBadOnesAreNamed) {
  using Result = std::variant<PreviewArguments, std::string>;
  const std::vector<std::pair<std::vector<std::string>, Result>> cases{
      {{"a.eml"}, PreviewArguments{false, std::nullopt, false, {"a.eml"}}},
      {{"--exit", "--log-stderr", "a.eml", "b.mbox"}, PreviewArguments{true, std::nullopt, true, {"a.eml", "b.mbox"}}},
      {{"--screenshot", "out.png", "a.eml"}, PreviewArguments{false, fs::path("out.png"), false, {"a.eml"}}},
      {{"--", "--exit"}, PreviewArguments{false, std::nullopt, false, {"--exit"}}},
      {{}, std::string("no file to preview")},
      {{"--exit"}, std::string("no file to preview")},
      {{"--screenshot"}, std::string("--screenshot needs a file name")},
      {{"--quiet", "a.eml"}, std::string("unknown option --quiet")},
  };
  for (const auto& [arguments, expected] : cases) EXPECT_EQ(parsePreviewArguments(arguments), expected);
}

TEST(PreviewProgramTests, BadUsageGivesTheUsageAndStatusTwo) {
  for (std::vector<std::string> arguments : {std::vector<std::string>{}, {"--frobnicate", sample("welcome.eml")}}) {
    auto finished = run(LW_PREVIEW_PROGRAM, arguments);
    EXPECT_EQ(finished.status, 2);
    EXPECT_NE(finished.standardError.find(previewUsage), std::string::npos) << finished.standardError;
  }
}

TEST(PreviewProgramTests, FilesArePreviewedInOrderAndTheEngineStartsOnce) {
  const std::string welcome = sample("welcome.eml");
  // The process locale has a decimal comma where the machine has it; the log keeps its point.
  auto finished =
      run(LW_PREVIEW_PROGRAM, {"--exit", "--log-stderr", welcome, welcome}, {"LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8"});
  EXPECT_EQ(finished.status, 0) << finished.standardError;
  const auto startups = patternMatches(
      finished.standardError,
      std::string("preview rendered engine=jsc renderer=text bytes=" + sizeOf(welcome) +
                 " flags=-?[0-9]+ engine_startup_ms=([0-9]+\\.[0-9]) parse_total_ms=[0-9.]+ total_ms=[0-9.]+ "
                 "footprint_before_mb=[0-9.]+ footprint_after_mb=[0-9.]+ footprint_peak_mb=[0-9.]+ pid=[0-9]+$"));
  ASSERT_EQ(startups.size(), 2u) << finished.standardError;
  EXPECT_EQ(startups[1], "0.0");
}

TEST(PreviewProgramTests, AMailboxAddsItsCountsToTheRenderedLine) {
  test::TempDir dir;
  std::string mbox;
  for (int i = 1; i <= 3; ++i)
    mbox += "From sender@example.com Mon Jan  1 00:00:00 2024\nFrom: Sender <sender@example.com>\nSubject: Note " +
            std::to_string(i) + "\n\nBody " + std::to_string(i) + "\n\n";
  const fs::path file = dir.write("notes.mbox", mbox);
  auto finished = run(LW_PREVIEW_PROGRAM, {"--exit", "--log-stderr", file.string()}, {"LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8"});
  EXPECT_EQ(finished.status, 0) << finished.standardError;
  EXPECT_TRUE(containsPattern(finished.standardError,
                                std::string("bytes=" + std::to_string(mbox.size()) +
                                           " flags=[0-9]+ kind=mailbox messages=3 listed=3 scan_ms=[0-9]+\\.[0-9] "
                                           "engine_startup_ms=")))
      << finished.standardError;
}

// Through the program: the count stops at the limit, and a first message too large to preview
// keeps the list and logs no flags.
TEST(PreviewProgramTests, AMailboxPastTheLimitsSaysSoInTheRenderedLine) {
  test::TempDir dir;
  std::string many;
  for (int i = 0; i < 60000; ++i) many += "From a\n\n";
  std::string large = "From a\nSubject: Large\n\n" + std::string(std::size_t{32} << 20, 'x') + "\nFrom b\n\nsmall\n";
  const std::pair<fs::path, std::string> cases[] = {
      {dir.write("many.mbox", many), " kind=mailbox messages=50000\\+ listed=200 scan_ms="},
      {dir.write("large.mbox", large), " flags=-1 kind=mailbox messages=2 listed=2 scan_ms="},
  };
  for (const auto& [file, pattern] : cases) {
    auto finished = run(LW_PREVIEW_PROGRAM, {"--exit", "--log-stderr", file.string()});
    EXPECT_EQ(finished.status, 0) << finished.standardError;
    EXPECT_TRUE(containsPattern(finished.standardError, "preview rendered .*" + pattern)) << finished.standardError;
  }
}

TEST(PreviewProgramTests, AnEngineThatCannotStartShowsItsProblemAndExitsWithZero) {
  const std::string welcome = sample("welcome.eml");
  auto finished = run(LW_PREVIEW_BOGUS, {"--exit", "--log-stderr", welcome, welcome});
  EXPECT_EQ(finished.status, 0) << finished.standardError;
  const auto failures = patternMatches(finished.standardError, std::string("(preview failed bytes=" + sizeOf(welcome) +
                                                                    " error=The parser could not start: .*)$"));
  ASSERT_EQ(failures.size(), 2u) << finished.standardError;
  EXPECT_EQ(failures[0], "preview failed bytes=" + sizeOf(welcome) +
                             " error=The parser could not start: unknown parsing engine \"bogus\"");
}

TEST(PreviewProgramTests, AParseThatHangsIsAbandonedAndTheProcessEndsWithStatusOne) {
  const std::string welcome = sample("welcome.eml");
  auto finished = run(LW_PREVIEW_WAITING, {"--exit", "--log-stderr", welcome});
  EXPECT_EQ(finished.status, 1) << finished.standardError;
  const auto& errors = finished.standardError;
  EXPECT_NE(errors.find("The preview stopped after 0.5 s."), std::string::npos) << errors;
  EXPECT_NE(errors.find("preview abandoned bytes=" + sizeOf(welcome) + " after_s=0.500000 engine=jsc\n"),
            std::string::npos)
      << errors;
  EXPECT_EQ(errors.find("preview rendered"), std::string::npos);
  EXPECT_EQ(errors.find("preview failed"), std::string::npos);
  // The watchdog's half second, then the exit's half second; no more than a loaded machine adds.
  EXPECT_GE(finished.seconds, 1.0);
}

TEST(PreviewProgramTests, TheScreenshotIsTheWindowAndAnUnwritableOneIsNamed) {
  test::TempDir dir;
  const fs::path picture = dir.path() / "out.png";
  auto written = run(LW_PREVIEW_PROGRAM, {"--screenshot", picture.string(), sample("phishing.eml")});
  EXPECT_EQ(written.status, 0) << written.standardError;
  QImage image(QString::fromStdString(picture.string()));
  EXPECT_EQ(image.size(), QSize(720, 540));

  const fs::path nowhere = dir.path() / "missing" / "out.png";
  auto refused = run(LW_PREVIEW_PROGRAM, {"--screenshot", nowhere.string(), sample("welcome.eml")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.standardError.find(nowhere.string() + ": No such file or directory"), std::string::npos)
      << refused.standardError;
}

}  // namespace
}  // namespace letterwise
