/*
 * Drives a QLSwitchRunner through status, off and on orders with scripted tool answers and, for
 * most of them, a stepping clock, so outcomes and timings come out the same on every run.
 * perform() turns one table row into answers for the commands in order: first listing, change,
 * cache reset, last listing. The result is then checked against the commands asked, the files left
 * in a temporary container and what QLSwitchResultReader reads back. Answers are matched by
 * position alone, so a change to the order or number of commands must be made in perform() too.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "LetterwiseKit/Platform/FileReader.hpp"
#include "LetterwiseKit/QLSwitch/QLSwitchFiles.hpp"
#include "LetterwiseKit/QLSwitch/QLSwitchRunner.hpp"
#include "Support/TempDir.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;

constexpr const char* someId = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

// The mark stands ahead of the extension's name: "-" reads as ignored, "+" as elected, and an
// empty mark leaves blanks, which read as unset.
std::string listingWith(const std::string& mark) {
  return "   " + mark + "   com.apple.mail.MailQuickLookExtension(16.0)";
}

// Answers each command line in turn with a set status and output, and notes what it was asked.
class ScriptedTools : public QLSwitchToolRunning {
 public:
  struct Answer {
    std::int32_t status = 0;
    std::string output;
    std::optional<double> seconds;
  };
  explicit ScriptedTools(std::vector<Answer> answers) : answers_(std::move(answers)) {}

  QLSwitchToolRun run(const std::string& tool, const std::vector<std::string>& arguments) override {
    std::vector<std::string> line{tool};
    line.insert(line.end(), arguments.begin(), arguments.end());
    asked.push_back(line);
    // Past the end of the script a run succeeds with empty output and no time, so an extra command
    // shows up in asked rather than as a failed run.
    Answer answer = next_ < answers_.size() ? answers_[next_++] : Answer{};
    return {tool, arguments, answer.status, answer.output, answer.seconds};
  }

  std::vector<std::vector<std::string>> asked;

 private:
  std::vector<Answer> answers_;
  std::size_t next_ = 0;
};

// A clock that moves on a quarter second at each reading.
std::function<Date()> steppingClock() {
  // The count is on the heap because copies of a std::function must share it; a count captured by
  // value would advance separately in each copy. Quarter seconds are exact in a double, so the
  // tests can compare dates with ==.
  auto ticks = std::make_shared<int>(0);
  return [ticks] { return Date{1800000000.0 + 0.25 * (*ticks)++}; };
}

struct Switch {
  const char* what;
  QLSwitchRequest request;
  std::string before;  // the mark of the first listing ("none": no line for the extension)
  std::int32_t changeExit;
  std::int32_t resetExit;
  std::string after;
  bool ok;
  std::string message;
};

std::string listingOf(const std::string& mark) {
  return mark == "none" ? "com.apple.mail.Other(1.0)" : listingWith(mark);
}

QLSwitchResult perform(const Switch& s, const std::optional<fs::path>& container,
                       std::shared_ptr<ScriptedTools>* toolsOut = nullptr) {
  std::vector<ScriptedTools::Answer> answers{{0, listingOf(s.before), {}}};
  // A status order gets one listing and no more. The other requests need all four answers even
  // when the change exits with an error, since the reset and the last listing still run.
  if (s.request != QLSwitchRequest::status)
    answers.insert(answers.end(), {{s.changeExit, "", {}}, {s.resetExit, "", {}}, {0, listingOf(s.after), {}}});
  auto tools = std::make_shared<ScriptedTools>(answers);
  if (toolsOut) *toolsOut = tools;
  QLSwitchRunner runner{tools, container, false, steppingClock()};
  // Requested at .0 and started at .5, both before the clock's first reading of 1800000000.0, so a
  // date in the result shows which source it came from.
  return runner.perform(QLSwitchOrder{someId, s.request, Date{1799999999.0}}, Date{1799999999.5});
}

TEST(QLSwitchRunnerTests, OutcomesAndSentences) {
  using R = QLSwitchRequest;
  // Where exit code and last listing disagree, both must be good: exit 1 fails although the
  // listing says off, and exit 0 fails when the listing says elected or cannot be read. A failed
  // reset adds a sentence but leaves ok true. Turning on accepts unset as well as elected.
  const std::vector<Switch> cases{
      {"status without the extension", R::status, "none", 0, 0, "", false,
       "Mail's .eml preview could not be read (pluginkit exit 0)."},
      {"status ignored", R::status, "-", 0, 0, "", true, "Read Mail's .eml preview: ignored."},
      {"status unset", R::status, "", 0, 0, "", true, "Read Mail's .eml preview: unset."},
      {"off refused though the listing shows it off", R::off, "", 1, 0, "-", false,
       "macOS refused the change (pluginkit exit 1)."},
      {"off with an unreadable last listing", R::off, "", 0, 0, "none", false,
       "pluginkit ran, but Mail's preview did not change (now: unknown)."},
      {"off that did not take", R::off, "", 0, 0, "+", false,
       "pluginkit ran, but Mail's preview did not change (now: elected)."},
      {"off", R::off, "", 0, 0, "-", true, "Mail's .eml preview is off; Letterwise's is used."},
      {"off whose reset failed", R::off, "", 0, 2, "-", true,
       "Mail's .eml preview is off; Letterwise's is used. Quick Look's cache could not be reset (exit 2); a Finder "
       "window may need reopening."},
      {"on ending unset", R::on, "-", 0, 0, "", true, "Mail's .eml preview is back on."},
      {"on ending elected", R::on, "-", 0, 0, "+", true, "Mail's .eml preview is back on."},
      {"on ending ignored", R::on, "-", 0, 0, "-", false,
       "pluginkit ran, but Mail's preview did not change (now: ignored)."},
  };
  for (const auto& c : cases) {
    // Each row gets its own container, so neither a marker nor a result file carries over and
    // latest() below must find this row's result.
    test::TempDir dir;
    std::shared_ptr<ScriptedTools> tools;
    QLSwitchResult result = perform(c, dir.path(), &tools);
    EXPECT_EQ(result.ok, c.ok) << c.what;
    EXPECT_EQ(result.message, c.message) << c.what;
    EXPECT_EQ(result.id, someId);
    EXPECT_EQ(result.request, toString(c.request));
    EXPECT_EQ(result.runs.size(), c.request == R::status ? 1u : 4u) << c.what;
    EXPECT_EQ(tools->asked, commands(c.request)) << c.what;
    if (c.request == R::status) {
      EXPECT_EQ(result.before, result.after) << c.what;
    }
    EXPECT_EQ(QLSwitchResultReader{dir.path()}.latest(), result) << c.what;
  }
}

TEST(QLSwitchRunnerTests, TheMarkerSaysTheSwitchTurnedThePreviewOff) {
  using R = QLSwitchRequest;
  test::TempDir dir;
  // The steps below share one container and build on each other, so their order matters.
  const fs::path marker = dir.path() / "mail-preview-off-by-letterwise";

  // Already off before the first run: no marker.
  EXPECT_FALSE(perform({"", R::off, "-", 0, 0, "-", true, ""}, dir.path()).switchedByLetterwise);
  EXPECT_FALSE(fs::exists(marker));

  // Turned off by this run: the marker holds its sentence.
  EXPECT_TRUE(perform({"", R::off, "", 0, 0, "-", true, ""}, dir.path()).switchedByLetterwise);
  Bytes text = readWholeFile(marker);
  EXPECT_EQ(std::string(text.begin(), text.end()),
            "Letterwise's Quick Look switch turned off Apple Mail's .eml preview for this user.\n");

  // It stays through later off orders, status reads and failures, whatever they read.
  EXPECT_TRUE(perform({"", R::off, "-", 0, 0, "-", true, ""}, dir.path()).switchedByLetterwise);
  EXPECT_TRUE(perform({"", R::status, "-", 0, 0, "", true, ""}, dir.path()).switchedByLetterwise);
  // Exit 1 makes this on a failure even though the last listing reads unset, so the marker has to
  // stay.
  EXPECT_TRUE(perform({"", R::on, "-", 1, 0, "", false, ""}, dir.path()).switchedByLetterwise);
  EXPECT_TRUE(fs::exists(marker));

  // A successful on removes it.
  EXPECT_FALSE(perform({"", R::on, "-", 0, 0, "", true, ""}, dir.path()).switchedByLetterwise);
  EXPECT_FALSE(fs::exists(marker));

  // An off that failed makes none.
  EXPECT_FALSE(perform({"", R::off, "", 1, 0, "-", false, ""}, dir.path()).switchedByLetterwise);
  EXPECT_FALSE(fs::exists(marker));
}

TEST(QLSwitchRunnerTests, TheResultIsWrittenTwiceTheSecondTimeWithTheFirstWritesDuration) {
  test::TempDir dir;
  QLSwitchResult result = perform({"", QLSwitchRequest::off, "", 0, 0, "-", true, ""}, dir.path());
  ASSERT_TRUE(result.timing.has_value());
  // Readings of the stepping clock: each run's start and end, the finish, then the write's two.
  EXPECT_EQ(result.timing->requestedAt, Date{1799999999.0});
  EXPECT_EQ(result.timing->helperStartedAt, Date{1799999999.5});
  // Four runs take readings 0 to 7, so the finish is reading 8, two seconds after the clock's
  // start; readings 9 and 10 then bracket the first write.
  EXPECT_EQ(result.timing->commandsFinishedAt, Date{1800000000.0 + 0.25 * 8});
  EXPECT_EQ(result.finishedAt, result.timing->commandsFinishedAt);
  EXPECT_EQ(result.timing->resultWriteSeconds, 0.25);
  EXPECT_EQ(result.timing->appPickedUpAt, std::nullopt);
  for (const auto& run : result.runs) EXPECT_EQ(run.seconds, 0.25);
  // Equal with the write's duration included, so the file read back is the second one written, not
  // the first.
  EXPECT_EQ(QLSwitchResultReader{dir.path()}.latest(), result);
  EXPECT_FALSE(fs::exists(dir.path() / "request.json"));
}

TEST(QLSwitchRunnerTests, ATimeTheToolGaveIsKeptAndAStartDateDefaultsToNow) {
  auto tools = std::make_shared<ScriptedTools>(std::vector<ScriptedTools::Answer>{{0, listingWith("-"), 7.5}});
  QLSwitchRunner runner{tools, std::nullopt, true, steppingClock()};
  // The empty start date takes the clock's first reading, before any command runs. The tool's 7.5
  // seconds win over the 0.25 the clock would have measured.
  QLSwitchResult result = runner.perform(QLSwitchOrder{someId, QLSwitchRequest::status, Date{1799999999.0}}, {});
  EXPECT_EQ(result.runs.at(0).seconds, 7.5);
  EXPECT_EQ(result.timing->helperStartedAt, Date{1800000000.0});
  EXPECT_TRUE(result.sandboxed);
}

TEST(QLSwitchRunnerTests, WithoutAContainerNothingIsWrittenAndNoMarkerExists) {
  QLSwitchResult result = perform({"", QLSwitchRequest::off, "", 0, 0, "-", true, ""}, std::nullopt);
  EXPECT_TRUE(result.ok);
  // The change took effect, but without a container there is no marker to record who made it.
  EXPECT_FALSE(result.switchedByLetterwise);
  ASSERT_TRUE(result.timing.has_value());
  EXPECT_EQ(result.timing->resultWriteSeconds, std::nullopt);

  // A new order for a bare request carries a fresh UUID.
  auto tools = std::make_shared<ScriptedTools>(std::vector<ScriptedTools::Answer>{{0, listingWith(""), {}}});
  QLSwitchResult status = QLSwitchRunner{tools, std::nullopt, false}.perform(QLSwitchRequest::status);
  ASSERT_TRUE(status.id.has_value());
  EXPECT_TRUE((QLSwitchOrder{*status.id, QLSwitchRequest::status, status.finishedAt}.isFresh(status.finishedAt)));
  EXPECT_EQ(status.message, "Read Mail's .eml preview: unset.");
}

}  // namespace
}  // namespace letterwise
