/*
 * Runs the built preview programs as child processes and judges them by exit status, standard
 * error and, for the window test, by a window on a private X server. Most tests hand a list of
 * arguments to runProgram and match the text of the finished run. The window test works in steps
 * instead: it starts a display, starts the program on it, waits for xdotool to report the window,
 * sends the close request and only then waits for the exit. Argument reading is checked directly,
 * without a child process.
 */
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <QImage>
#include <cstdlib>
#include <string>
#include <vector>

#include "PreviewProgram.hpp"
#include "Support/ProgramRun.hpp"
#include "Support/TempDir.hpp"
#include "Support/TestPaths.hpp"
#include "TextPattern.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;

using test::fileText;
using test::runProgram;
using test::startProgram;
using test::waitForProgram;

// An X server of its own for a test, on the first free display.
class VirtualDisplay {
 public:
  // Xvfb writes the number of the display it took, then a newline, to the descriptor given with
  // -displayfd. Reading up to that newline both learns the name and waits until the server is
  // ready.
  explicit VirtualDisplay(const fs::path& folder) {
    int ends[2];
    if (::pipe(ends) != 0) return;
    pid_ = startProgram("Xvfb", {"-displayfd", std::to_string(ends[1]), "-nolisten", "tcp", "-screen", "0", "1024x768x24"},
                 folder / "xvfb-stderr");
    ::close(ends[1]);
    // The parent's copy of the write end is closed by now. If Xvfb dies without writing, read
    // therefore returns 0 and the loop ends; with that copy still open it would block for good.
    std::string number;
    char c = 0;
    while (pid_ > 0 && ::read(ends[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ends[0]);
    // Reading "7" and a newline gives ":7". With nothing read the name stays empty, which the test
    // takes as a reason to skip.
    if (!number.empty()) name_ = ":" + number;
  }
  // The early return matters when no server started: kill with a pid of -1 would signal every
  // process this user may signal. The waitpid reaps the server so that no zombie is left.
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  // A copy would signal and wait for the same server a second time.
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  // Empty when no server started.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// Asks a window to close as a window manager does when its close button is pressed.
void askToClose(const std::string& display, xcb_window_t window) {
  // This is a connection of the test's own, separate from the program's, so the request arrives
  // from another client as a window manager's would.
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  // The 0 passed as only_if_exists makes the server create a name it doesn't know yet. The reply
  // is allocated by xcb and freed here; a failed request gives no reply and yields XCB_ATOM_NONE.
  auto atom = [&](std::string_view name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return found;
  };
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  // Format 32 says the data is read as 32-bit items: first the protocol being asked for, then a
  // timestamp.
  event.format = 32;
  event.window = window;
  event.type = atom("WM_PROTOCOLS");
  event.data.data32[0] = atom("WM_DELETE_WINDOW");
  event.data.data32[1] = XCB_CURRENT_TIME;
  // With an empty event mask the server delivers the event to the client that created the window,
  // whatever events that client selected.
  xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
  // A round trip before hanging up: a request still unread when the connection closes can be
  // dropped by the server, and the window then never hears of the close.
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
  xcb_disconnect(connection);
}

std::string sample(const char* name) { return (test::sourceDir() / "samples" / name).string(); }
std::string sizeOf(const std::string& path) { return std::to_string(fs::file_size(path)); }

using test::containsPattern;
using test::patternMatches;

TEST(PreviewProgramTests, ArgumentsAreReadInOrderAndBadOnesAreNamed) {
  using Result = std::variant<PreviewArguments, std::string>;
  // Each row pairs the arguments with either the parsed result or the message expected for them.
  // After "--" an option's name is taken as a file, so "--exit" becomes the file to preview there,
  // while "--exit" alone leaves no file and is refused.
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
  // The second list has a real file after the unknown option: a file that could be shown doesn't
  // make up for the bad option.
  for (std::vector<std::string> arguments : {std::vector<std::string>{}, {"--frobnicate", sample("welcome.eml")}}) {
    auto finished = runProgram(LW_PREVIEW_PROGRAM, arguments);
    EXPECT_EQ(finished.status, 2);
    EXPECT_NE(finished.standardError.find(previewUsage), std::string::npos) << finished.standardError;
  }
}

TEST(PreviewProgramTests, FilesArePreviewedInOrderAndTheEngineStartsOnce) {
  const std::string welcome = sample("welcome.eml");
  // The process locale has a decimal comma where the machine has it; the log keeps its point.
  auto finished =
      runProgram(LW_PREVIEW_PROGRAM, {"--exit", "--log-stderr", welcome, welcome}, {"LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8"});
  EXPECT_EQ(finished.status, 0) << finished.standardError;
  // The one group in the pattern captures the start-up time, so there is one entry for each
  // rendered line. A decimal comma in that number would keep the line from matching and the count
  // would fall below two.
  const auto startups = patternMatches(
      finished.standardError,
      std::string("preview rendered engine=jsc renderer=text bytes=" + sizeOf(welcome) +
                 " flags=-?[0-9]+ engine_startup_ms=([0-9]+\\.[0-9]) parse_total_ms=[0-9.]+ total_ms=[0-9.]+ "
                 "footprint_before_mb=[0-9.]+ footprint_after_mb=[0-9.]+ footprint_peak_mb=[0-9.]+ pid=[0-9]+$"));
  ASSERT_EQ(startups.size(), 2u) << finished.standardError;
  // The second file reuses the engine the first one started, so its start-up costs nothing.
  EXPECT_EQ(startups[1], "0.0");
}

TEST(PreviewProgramTests, AMailboxAddsItsCountsToTheRenderedLine) {
  test::TempDir dir;
  std::string mbox;
  // Each entry opens with a "From " separator line and ends with a blank line, which is what
  // divides one message from the next.
  for (int i = 1; i <= 3; ++i)
    mbox += "From sender@example.com Mon Jan  1 00:00:00 2024\nFrom: Sender <sender@example.com>\nSubject: Note " +
            std::to_string(i) + "\n\nBody " + std::to_string(i) + "\n\n";
  const fs::path file = dir.write("notes.mbox", mbox);
  auto finished = runProgram(LW_PREVIEW_PROGRAM, {"--exit", "--log-stderr", file.string()}, {"LANG=de_DE.UTF-8", "LC_ALL=de_DE.UTF-8"});
  EXPECT_EQ(finished.status, 0) << finished.standardError;
  // The byte count is the whole mailbox's, not the first message's.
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
  // 60000 entries of 8 bytes make only 480,000 bytes, so it is the number of messages that meets a
  // limit here and not the size: the count is logged as "50000+" and 200 are listed.
  for (int i = 0; i < 60000; ++i) many += "From a\n\n";
  // The body alone is 33,554,432 bytes, and the header comes on top. The small second message
  // shows that the scan goes on past the large one, hence messages=2 beside flags=-1.
  std::string large = "From a\nSubject: Large\n\n" + std::string(std::size_t{32} << 20, 'x') + "\nFrom b\n\nsmall\n";
  const std::pair<fs::path, std::string> cases[] = {
      {dir.write("many.mbox", many), " kind=mailbox messages=50000\\+ listed=200 scan_ms="},
      {dir.write("large.mbox", large), " flags=-1 kind=mailbox messages=2 listed=2 scan_ms="},
  };
  for (const auto& [file, pattern] : cases) {
    auto finished = runProgram(LW_PREVIEW_PROGRAM, {"--exit", "--log-stderr", file.string()});
    EXPECT_EQ(finished.status, 0) << finished.standardError;
    EXPECT_TRUE(containsPattern(finished.standardError, "preview rendered .*" + pattern)) << finished.standardError;
  }
}

TEST(PreviewProgramTests, AnEngineThatCannotStartShowsItsProblemAndExitsWithZero) {
  const std::string welcome = sample("welcome.eml");
  // The same file is given twice to show that the failure of the first doesn't end the run: each
  // file gets its own failure line.
  auto finished = runProgram(LW_PREVIEW_BOGUS, {"--exit", "--log-stderr", welcome, welcome});
  EXPECT_EQ(finished.status, 0) << finished.standardError;
  // The group spans the whole line, so each entry is the full text of one failure and can be
  // compared exactly.
  const auto failures = patternMatches(finished.standardError, std::string("(preview failed bytes=" + sizeOf(welcome) +
                                                                    " error=The parser could not start: .*)$"));
  ASSERT_EQ(failures.size(), 2u) << finished.standardError;
  EXPECT_EQ(failures[0], "preview failed bytes=" + sizeOf(welcome) +
                             " error=The parser could not start: unknown parsing engine \"bogus\"");
}

TEST(PreviewProgramTests, AParseThatHangsIsAbandonedAndTheProcessEndsWithStatusOne) {
  const std::string welcome = sample("welcome.eml");
  auto finished = runProgram(LW_PREVIEW_WAITING, {"--exit", "--log-stderr", welcome});
  EXPECT_EQ(finished.status, 1) << finished.standardError;
  const auto& errors = finished.standardError;
  EXPECT_NE(errors.find("The preview stopped after 0.5 s."), std::string::npos) << errors;
  EXPECT_NE(errors.find("preview abandoned bytes=" + sizeOf(welcome) + " after_s=0.500000 engine=jsc\n"),
            std::string::npos)
      << errors;
  // An abandoned preview is logged as that alone, neither as a success nor as a failure.
  EXPECT_EQ(errors.find("preview rendered"), std::string::npos);
  EXPECT_EQ(errors.find("preview failed"), std::string::npos);
  // The watchdog's half second, then the exit's half second; no more than a loaded machine adds.
  EXPECT_GE(finished.seconds, 1.0);
}

// On a real X server: xdotool finds the window by its title and the test asks it to close.
// The endless build's parse never ends and it has no watchdog, so its ending shows that a
// close does not wait for the parse.
TEST(PreviewProgramTests, ClosingTheWindowEndsTheProcessWithZeroEvenInTheMiddleOfAParse) {
  test::TempDir dir;
  // Only whether it starts: with no display it can do nothing more.
  const pid_t probe = startProgram("xdotool", {"version"}, dir.path() / "probe");
  // GTEST_SKIP returns from the test, so nothing below runs without the tool.
  if (probe < 0) GTEST_SKIP() << "no xdotool (scripts/setup installs it)";
  waitForProgram(probe, 30);
  // Declared after the folder and so destroyed before it: the server is stopped while the folder
  // with its error file still stands.
  VirtualDisplay display(dir.path());
  if (display.name().empty()) GTEST_SKIP() << "no Xvfb (scripts/setup installs it)";
  // Qt is told to use its xcb plugin because the window has to be an X11 one for xdotool and
  // askToClose to reach it.
  std::vector<std::string> onDisplay{"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name()};
  // The X keyboard library hands strndup a buffer without a terminating zero, which is
  // allowed; the sanitizers' strict string checks would stop the program there.
  if (const char* options = std::getenv("ASAN_OPTIONS"))
    onDisplay.push_back(std::string("ASAN_OPTIONS=") + options + ":strict_string_checks=0");
  for (const char* program : {LW_PREVIEW_PROGRAM, LW_PREVIEW_ENDLESS}) {
    SCOPED_TRACE(program);
    const fs::path errors = dir.path() / "stderr";
    const pid_t pid = startProgram(program, {"--log-stderr", sample("welcome.eml")}, errors, onDisplay);
    ASSERT_GT(pid, 0);
    const fs::path found = dir.path() / "window";
    // With --sync xdotool waits until a visible window has this exact title, then prints its id
    // into the file named last.
    const pid_t search = startProgram("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^welcome\\.eml$"},
                               dir.path() / "search-stderr", onDisplay, found);
    const bool shown = search > 0 && waitForProgram(search, 60) == 0;
    // The ASSERT below leaves the test, so the program is killed first; otherwise it would go on
    // running with nobody to close it.
    if (!shown) ::kill(pid, SIGKILL);
    ASSERT_TRUE(shown) << fileText(errors) << fileText(dir.path() / "search-stderr");
    // The id is printed in decimal and stoul stops at the newline after it.
    askToClose(display.name(), static_cast<xcb_window_t>(std::stoul(fileText(found))));
    EXPECT_EQ(waitForProgram(pid, 60), 0) << fileText(errors);
    // No rendered line means that the parse was still going when the window closed.
    if (std::string(program) == LW_PREVIEW_ENDLESS) {
      EXPECT_EQ(fileText(errors).find("preview rendered"), std::string::npos);
    }
  }
}

TEST(PreviewProgramTests, TheScreenshotIsTheWindowAndAnUnwritableOneIsNamed) {
  test::TempDir dir;
  const fs::path picture = dir.path() / "out.png";
  // Without --exit the run still has to end by itself once the picture is written, or runProgram
  // would have nothing to return.
  auto written = runProgram(LW_PREVIEW_PROGRAM, {"--screenshot", picture.string(), sample("phishing.eml")});
  EXPECT_EQ(written.status, 0) << written.standardError;
  QImage image(QString::fromStdString(picture.string()));
  // An unreadable or absent picture loads as a null image of size 0 by 0, so this also checks that
  // the file was written.
  EXPECT_EQ(image.size(), QSize(720, 540));

  // The folder "missing" is never created, so opening the file fails, and the error must carry the
  // full path along with the system's reason.
  const fs::path nowhere = dir.path() / "missing" / "out.png";
  auto refused = runProgram(LW_PREVIEW_PROGRAM, {"--screenshot", nowhere.string(), sample("welcome.eml")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.standardError.find(nowhere.string() + ": No such file or directory"), std::string::npos)
      << refused.standardError;
}

}  // namespace
}  // namespace letterwise
