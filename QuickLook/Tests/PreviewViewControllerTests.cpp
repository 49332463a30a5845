/*
 * Drives the preview controller inside the test process and checks the widgets it shows, the
 * answer it gives, the lines it logs and how often it makes an engine or asks to exit. Each test
 * builds a PreviewProcess from settings strings, makes a controller on it, calls loadView and then
 * previews files. Work posted to the main queue runs only while the test pumps that queue, which
 * the fixture's preview helper does until the completion is called. Log records are collected by a
 * sink that lives as long as one test. The process object must outlive the controllers made on it.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <clocale>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Problems/ProblemView.hpp"
#include "LetterwiseKit/Render/MailboxQuickLookView.hpp"
#include "LetterwiseKit/Render/MessagePreviewView.hpp"
#include "LetterwiseKit/Render/QuickLookPreviewView.hpp"
#include "PreviewViewController.hpp"
#include "Support/MsgBuilder.hpp"
#include "Support/TempDir.hpp"
#include "Support/TestOutput.hpp"
#include "Support/TestPaths.hpp"
#include "TextPattern.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;

// An engine whose parse waits until the test lets it go.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;

  // The gate never closes again, so calling this twice is harmless and a wait that starts later
  // returns at once. The flag is set under the mutex so that a waiter can't check it, miss the
  // notification and sleep on.
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    opened.notify_all();
  }
  // The predicate covers both a wake-up without a cause and a release that came before the wait.
  void wait() {
    std::unique_lock lock(mutex);
    opened.wait(lock, [&] { return open; });
  }
};

// Wraps the native engine, so once the gate opens the late outcome is a genuine parsed message.
// The gate is shared because the test and the engine both hold it and either may go first.
class WaitingEngine final : public MessageParsing {
 public:
  explicit WaitingEngine(std::shared_ptr<Gate> gate) : gate_(std::move(gate)), inner_(Engines::make("native")) {}
  std::string engineName() const override { return "waiting"; }
  // Blocks the calling thread until release, so it must not run on the thread that is to call
  // release.
  ParsedMessage parse(ByteView data, const std::string& filename, MailFormat format) override {
    gate_->wait();
    return inner_->parse(data, filename, format);
  }

 private:
  std::shared_ptr<Gate> gate_;
  std::unique_ptr<MessageParsing> inner_;
};

// The number of calls is kept, not just the fact of one, so a test can tell no answer from one and
// one from several. The problem stays empty both for a success and for a failure that the preview
// itself shows.
struct Answer {
  int calls = 0;
  std::optional<MessageProblem> problem;
};

// Holds what the tests share: the pumped main queue, the captured log and the counters. The
// process and controllers made in a test refer to these members and are destroyed at the end of
// the test's body, before them.
class PreviewViewControllerTests : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensureWidgetApplication();
    // The sink takes the mutex because records may be logged from a thread other than the test's.
    Logger::setSink([this](const LogRecord& record) {
      std::lock_guard lock(logMutex_);
      lines_.push_back(record);
    });
  }
  // The sink refers to this fixture, so it is removed before the fixture goes; a later record
  // would otherwise be written to a destroyed object.
  void TearDown() override { Logger::setSink({}); }

  // A process with these Info.plist strings, whose engines are counted.
  std::unique_ptr<PreviewProcess> process(InfoPlist::Strings strings,
                                          PreviewProcess::EngineFactory factory = PreviewProcess::defaultEngineFactory()) {
    // The last callback only counts, so a request to end the program leaves the test running and
    // can be checked through exits_.
    return std::make_unique<PreviewProcess>(
        InfoPlist(std::move(strings)),
        [this, factory](const std::optional<std::string>& name) {
          // Counted before the factory is called, so an attempt that fails is counted too. The
          // test of an engine that can't start relies on this.
          ++enginesMade_;
          return factory(name);
        },
        [this] { ++exits_; });
  }

  // Previews `path` and pumps until it is answered.
  Answer preview(PreviewViewController& controller, const fs::path& path, double seconds = 60) {
    // Shared with the completion because that may still be called after a timeout has made this
    // method return; a plain local variable would be gone by then.
    auto answer = std::make_shared<Answer>();
    controller.preparePreviewOfFile(path, [answer](const std::optional<MessageProblem>& problem) {
      ++answer->calls;
      answer->problem = problem;
    });
    // Gives up after the given seconds. The answer then has 0 calls, which the callers' checks on
    // calls report.
    main_.runUntil([&] { return answer->calls > 0; }, seconds);
    return *answer;
  }

  // Returns a copy made under the lock, so a test can walk through it while more records arrive.
  std::vector<LogRecord> lines() {
    std::lock_guard lock(logMutex_);
    return lines_;
  }

  // Gives the details text of the problem view, or an empty string when that view is hidden.
  // Visibility is asked relative to the root because most tests never put the window on screen,
  // and isVisible would then be false for everything.
  static std::string detailsShown(PreviewViewController& controller) {
    auto* problem = controller.preview()->message()->problemView();
    return problem->isVisibleTo(controller.view()) ? problem->details()->text().toStdString() : "";
  }

  // The mailbox views in the root (the view has no meta-object of its own for findChildren).
  static int mailboxViews(PreviewViewController& controller) {
    int count = 0;
    for (QObject* child : controller.view()->children()) count += dynamic_cast<MailboxQuickLookView*>(child) ? 1 : 0;
    return count;
  }

  static fs::path sample(const char* name) { return test::sourceDir() / "samples" / name; }

  // Tasks posted here wait until a test calls runUntil or runPending, so a test decides when
  // results reach the view.
  ManualMainQueue main_;
  std::mutex logMutex_;
  std::vector<LogRecord> lines_;
  // Atomic, so that the factory may count on a thread other than the one that reads it.
  std::atomic<int> enginesMade_{0};
  int exits_ = 0;
};

TEST_F(PreviewViewControllerTests, AMessageIsShownAndLoggedWithTheEngineMadeOnceForTheProcess) {
  // Numbers in the log keep their point whatever the process locale says.
  const char* chosen = std::setlocale(LC_ALL, "de_DE.UTF-8");
  auto shared = process({});
  PreviewViewController controller(main_, *shared);
  controller.loadView();
  ASSERT_NE(controller.view(), nullptr);
  EXPECT_EQ(controller.view()->size(), QSize(720, 540));
  EXPECT_EQ(controller.preview()->parentWidget(), controller.view());

  const fs::path welcome = sample("welcome.eml");
  const std::string size = std::to_string(fs::file_size(welcome));
  // Both rounds use one controller and one process, so the second finds the engine already made.
  for (int round = 0; round < 2; ++round) {
    Answer answer = preview(controller, welcome);
    EXPECT_EQ(answer.calls, 1);
    EXPECT_FALSE(answer.problem);
  }
  // Runs whatever was queued behind the last answer, so that the log is complete before it is
  // read.
  main_.runPending();
  // The locale belongs to the whole process, so it is put back before the ASSERTs below, which may
  // leave the test early, and before other tests run.
  if (chosen) std::setlocale(LC_ALL, "C");

  auto log = lines();
  ASSERT_EQ(log.size(), 2u);
  // The group captures the start-up time. The pid is this process's own, since the controller runs
  // inside the test.
  const std::string rendered("preview rendered engine=jsc renderer=text bytes=" + size +
                            " flags=[0-9]+ engine_startup_ms=([0-9]+\\.[0-9]) parse_total_ms=[0-9]+\\.[0-9] "
                            "total_ms=[0-9]+\\.[0-9] footprint_before_mb=[0-9]+\\.[0-9] "
                            "footprint_after_mb=[0-9]+\\.[0-9] footprint_peak_mb=[0-9]+\\.[0-9] pid=" +
                            std::to_string(::getpid()));
  ASSERT_TRUE(test::matchesPattern(log[0].text, rendered)) << log[0].text;
  EXPECT_EQ(log[0].subsystem, "app.letterwise.mac");
  EXPECT_EQ(log[0].category, "quicklook");
  EXPECT_EQ(log[0].level, LogLevel::default_);
  ASSERT_TRUE(test::matchesPattern(log[1].text, rendered)) << log[1].text;
  // The pattern's only group for the second preview: no start-up was needed, so the time is
  // exactly zero.
  EXPECT_EQ(test::patternMatches(log[1].text, rendered).at(0), "0.0");
  EXPECT_EQ(enginesMade_, 1);
  EXPECT_EQ(exits_, 0);
  EXPECT_EQ(detailsShown(controller), "");
}

// The preview window has no menu and, on some desktops, no title-bar buttons: Ctrl+W and
// Escape close it, pressed on whatever inside it has the focus.
TEST_F(PreviewViewControllerTests, CtrlWAndEscapeCloseThePreviewWindow) {
  auto shared = process({});
  // Each key gets a controller of its own, because the key before has closed its window.
  for (QKeyCombination keys : {QKeyCombination(Qt::ControlModifier, Qt::Key_W), QKeyCombination(Qt::Key_Escape)}) {
    SCOPED_TRACE(QKeySequence(keys).toString().toStdString());
    PreviewViewController controller(main_, *shared);
    controller.loadView();
    preview(controller, sample("welcome.eml"));
    QWidget* window = controller.view();
    window->show();
    QApplication::setActiveWindow(window);
    // There is a focus widget only once the window is active, so the test waits for that before it
    // looks for one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The key goes to the innermost focused widget, not to the window, so the test fails if that
    // widget swallows it. The window itself is the fallback when nothing has the focus.
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(focus, keys.key(), keys.keyboardModifiers());
    EXPECT_FALSE(window->isVisible());
  }
}

// The path was typed just now: what is wrong with it is said of it, not of a folder opened
// earlier nor of a damaged file.
TEST_F(PreviewViewControllerTests, AMissingPathOrAFolderWithoutAMailboxIsSaidAsSuch) {
  test::TempDir folder;
  folder.write("notes.txt", "not mail");
  struct Case {
    fs::path path;
    const char* headline;
    const char* reason;
  };
  // The first path names a file that was never written. The second exists but holds only
  // notes.txt, so the two need different sentences: one about the path, the other about what the
  // folder contains.
  const Case cases[] = {
      {folder.path() / "gone.eml", "Letterwise can’t find this file.",
       "Nothing is at that path: it may have been moved, renamed or deleted, or its name mistyped."},
      {folder.path(), "Letterwise can’t show this folder.",
       "It’s a folder with no mailbox in it, and only a message file or a mailbox can be shown here."},
  };
  auto shared = process({});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    PreviewViewController controller(main_, *shared);
    controller.loadView();
    preview(controller, c.path);
    auto* problem = controller.preview()->message()->problemView();
    ASSERT_TRUE(problem->isVisibleTo(controller.view()));
    EXPECT_EQ(problem->headline()->text().toStdString(), c.headline);
    EXPECT_EQ(problem->reason()->text().toStdString(), c.reason);
    // Keeps a picture of each problem in the test output folder under its own name, for a person
    // to look at; no check reads it.
    controller.view()->grab().save(QString::fromStdString(
        (test::testOutputDir() / (c.path == folder.path() ? "preview-plain-folder.png" : "preview-missing-path.png"))
            .string()));
  }
}

TEST_F(PreviewViewControllerTests, AnEngineThatCannotStartFailsEveryPreviewWithoutANewAttempt) {
  auto shared = process({{"LWEngine", "bogus"}});
  PreviewViewController controller(main_, *shared);
  controller.loadView();
  const fs::path welcome = sample("welcome.eml");
  for (int round = 0; round < 2; ++round) {
    Answer answer = preview(controller, welcome);
    EXPECT_EQ(answer.calls, 1);
    // The failure is drawn in the preview, so the completion hears of no problem. Passing one
    // there as well would report the same failure in two places.
    EXPECT_FALSE(answer.problem);
    EXPECT_EQ(detailsShown(controller), "The parser could not start: unknown parsing engine \"bogus\"");
    EXPECT_EQ(controller.preview()->message()->problemView()->headline()->text().toStdString(),
              "Letterwise couldn’t read this email.");
  }
  // Two previews and one attempt: the failed start is remembered for the process and its error is
  // given again.
  EXPECT_EQ(enginesMade_, 1);
  auto log = lines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].level, LogLevel::error);
  // The error is private in the system log.
  EXPECT_EQ(log[0].text, "preview failed bytes=" + std::to_string(fs::file_size(welcome)) + " error=<private>");
}

TEST_F(PreviewViewControllerTests, FailuresLogTheErrorTextOnTheCopyToStandardError) {
  test::TempDir dir;
  const fs::path folder = dir.folder("Archive");
  const fs::path missing = dir.path() / "gone.eml";
  auto shared = process({});
  // With the copy on, the error text goes to standard error in full, while the log record has
  // "<private>" in its place.
  shared->log.setCopyToStandardError(true);
  PreviewViewController controller(main_, *shared);
  controller.loadView();

  // Captures only what the two previews write. The text must be fetched before the checks, because
  // fetching it also ends the capture.
  testing::internal::CaptureStderr();
  preview(controller, folder);
  preview(controller, missing);
  const std::string copied = testing::internal::GetCapturedStderr();
  // A folder has no message bytes to count, so the line says bytes=0; the missing file below gets
  // the same number.
  EXPECT_NE(copied.find("preview failed bytes=0 error=Archive is a folder with no file named mbox in it\n"),
            std::string::npos)
      << copied;
  EXPECT_NE(copied.find("preview failed bytes=0 error=" + missing.string()), std::string::npos) << copied;
  // The last preview was of the missing file, so its details are the ones still showing.
  EXPECT_NE(detailsShown(controller), "");
}

TEST_F(PreviewViewControllerTests, TheWatchdogAnswersFirstAndTheLateOutcomeShowsAndLogsNothing) {
  // The gate is held by the test, the factory and the engine. The releaseAtEnd guard below is a
  // shared_ptr to nothing whose deleter opens the gate, and it runs even when an ASSERT leaves
  // early. It has to be declared after the process so that it is destroyed first; in the other
  // order the process would wait for a parse that nobody lets go.
  auto gate = std::make_shared<Gate>();
  auto shared = process({{"LWWatchdogSeconds", "0.05"}}, [gate](const std::optional<std::string>&) {
    return std::unique_ptr<MessageParsing>(std::make_unique<WaitingEngine>(gate));
  });
  // Let go before the process joins its queue, whatever the test found.
  std::shared_ptr<void> releaseAtEnd(nullptr, [gate](void*) { gate->release(); });
  PreviewViewController controller(main_, *shared);
  controller.loadView();
  const fs::path welcome = sample("welcome.eml");

  // Returns as soon as the watchdog answers, after about 50 ms, while the parse is still held at
  // the gate.
  Answer answer = preview(controller, welcome);
  ASSERT_EQ(answer.calls, 1);
  ASSERT_TRUE(answer.problem);
  // Unlike a failed parse, a stop is handed to the completion as a problem, so the caller is the
  // one to say it.
  EXPECT_EQ(answer.problem->kind, MessageProblem::Kind::stopped);
  EXPECT_EQ(answer.problem->detail, "The preview stopped after 0.05 s.");
  auto log = lines();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].level, LogLevel::error);
  // The seconds are written with six decimals here and briefly in the problem's detail. The engine
  // is logged as jsc although the one made by the factory calls itself "waiting".
  EXPECT_EQ(log[0].text,
            "preview abandoned bytes=" + std::to_string(fs::file_size(welcome)) + " after_s=0.050000 engine=jsc");
  // The answer comes before any request to exit, so whoever asked for the preview has it first.
  EXPECT_EQ(exits_, 0);

  // The parse ends late: its outcome shows nothing, logs nothing and answers no one.
  gate->release();
  // Pumps for up to 10 seconds until the exit is asked for. The runPending after it gives a late
  // outcome its chance to show, log or answer, so the checks below would catch it.
  EXPECT_TRUE(main_.runUntil([&] { return exits_ > 0; }, 10));
  main_.runPending();
  EXPECT_EQ(exits_, 1);
  // Still the one abandoned line from before the release.
  EXPECT_EQ(lines().size(), 1u);
  // The problem view stays hidden: neither the stop, which went to the completion, nor the late
  // parse has drawn a problem.
  EXPECT_EQ(controller.preview()->message()->problemView()->isVisibleTo(controller.view()), false);
}

TEST_F(PreviewViewControllerTests, AWatchdogOfZeroOrBeyondTheTimersRangeArmsNothing) {
  // Zero, a negative number, not-a-number and infinity give no usable delay. The last value is
  // finite but comes to 9,999,999,000 ms, more than a 32-bit int holds (2,147,483,647). Each must
  // leave the preview to finish normally instead of stopping it at once.
  for (const char* seconds : {"0", "-3", "nan", "inf", "9999999"}) {
    auto shared = process({{"LWWatchdogSeconds", seconds}, {"LWEngine", "native"}});
    PreviewViewController controller(main_, *shared);
    controller.loadView();
    Answer answer = preview(controller, sample("welcome.eml"));
    EXPECT_EQ(answer.calls, 1) << seconds;
    EXPECT_FALSE(answer.problem) << seconds;
  }
  EXPECT_EQ(exits_, 0);
}

TEST_F(PreviewViewControllerTests, AByteLimitRefusesLargerFilesWithTheTooLargeProblem) {
  test::TempDir dir;
  // The file has 16 bytes of header and blank line, 1,100,000 of body and 2 of line end: 1,100,018
  // in all. That is over 1 MB whether a megabyte is counted as 1,000,000 or 1,048,576 bytes.
  const fs::path big = dir.write("big.eml", "Subject: big\r\n\r\n" + std::string(1'100'000, 'a') + "\r\n");
  auto shared = process({{"LWPreviewByteLimitMB", "1"}, {"LWEngine", "native"}});
  PreviewViewController controller(main_, *shared);
  controller.loadView();
  preview(controller, big);
  EXPECT_NE(detailsShown(controller), "");
  // The refused file is still logged with its real size.
  EXPECT_EQ(lines().at(0).text, "preview failed bytes=" + std::to_string(fs::file_size(big)) + " error=<private>");
}

// A picture of one pixel named by its Content-ID and a report attached beside it.
constexpr std::string_view pictureAndReport =
    "From: Ann <ann@example.com>\n"
    "To: bob@example.com\n"
    "Subject: Picture and report\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\n"
    "\n"
    "--outer\n"
    "Content-Type: multipart/related; boundary=\"inner\"\n"
    "\n"
    "--inner\n"
    "Content-Type: text/html; charset=utf-8\n"
    "\n"
    "<p>Hello <img src=\"cid:logo@example.com\"></p>\n"
    "--inner\n"
    "Content-Type: image/png\n"
    "Content-ID: <logo@example.com>\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGP4z8DwHwAFAAH/iZk9HQAAAABJRU5ErkJggg==\n"
    "--inner--\n"
    "--outer\n"
    "Content-Type: application/pdf; name=\"report.pdf\"\n"
    "Content-Disposition: attachment; filename=\"report.pdf\"\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "JVBERi0xLjQK\n"
    "--outer--\n";

// The preview shows only the inline pictures, so it holds no other attachment's bytes once the
// analysis has its digests, whether the message is a file or a mailbox's first.
TEST_F(PreviewViewControllerTests, TheShownMessageKeepsTheInlinePicturesBytesAndNoOtherAttachments) {
  test::TempDir dir;
  const std::string message(pictureAndReport);
  // The mailbox is the same message behind a separator line, so the checks below hold for both
  // files unchanged.
  const fs::path files[]{dir.write("report.eml", message),
                         dir.write("reports.mbox", "From ann@example.com Mon Jan  1 00:00:00 2024\n" + message)};
  auto shared = process({});
  PreviewViewController controller(main_, *shared);
  controller.loadView();
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    Answer answer = preview(controller, file);
    ASSERT_EQ(answer.calls, 1);
    ASSERT_FALSE(answer.problem);
    const std::shared_ptr<const LoadedMessage> shown = controller.preview()->message()->shownMessage();
    ASSERT_TRUE(shown);
    ASSERT_TRUE(shown->message.evidence);
    // The picture counts as an attachment here as well as an inline part, so there are two entries
    // with the report.
    ASSERT_EQ(shown->message.evidence->attachments.size(), 2u);
    // The bytes are gone but the sizes stay, so the preview can still describe an attachment it no
    // longer holds.
    for (const auto& attachment : shown->message.evidence->attachments) {
      EXPECT_TRUE(attachment.content.empty()) << attachment.filename;
      EXPECT_GT(attachment.size, 0) << attachment.filename;
    }
    // The inline copy is what the HTML's cid reference is drawn from, so its bytes must remain: 96
    // base64 characters with two of padding make 72 - 2 = 70 bytes.
    ASSERT_EQ(shown->message.inlineParts.size(), 1u);
    EXPECT_EQ(shown->message.inlineParts[0].content.size(), 70u);
    ASSERT_TRUE(shown->analysis);
    ASSERT_EQ(shown->analysis->attachments.size(), 2u);
    // Looked up by name, so the test doesn't depend on the order of the attachments.
    const auto report = std::find_if(shown->analysis->attachments.begin(), shown->analysis->attachments.end(),
                                     [](const auto& a) { return a.filename == "report.pdf"; });
    ASSERT_NE(report, shown->analysis->attachments.end());
    // The 12 base64 characters of the report decode to 9 bytes.
    EXPECT_EQ(report->size, 9);
    // The digest of "%PDF-1.4\n", taken before the bytes went.
    EXPECT_EQ(report->sha256, "e5c62df5dab5c87b6a015ef3d43597074d1eec433b15f51aec63b8582d0e4ab4");
  }
}

// Two From fields, a uuencoded program and a detached signature, as each engine reads them
// for the preview: the second sender is said in the warnings and the last is the one drawn;
// where the engine gives the parts (the script engine), their digests are those of the bytes
// the file holds for them and the flags name the two senders.
TEST_F(PreviewViewControllerTests, BothEnginesShowThePartsBytesAndEverySender) {
  test::TempDir dir;
  // The signed part wraps a mixed part with the text and the program, and the signature stands
  // beside it. Both attachments must therefore be found at different depths.
  const fs::path file =
      dir.write("two.eml",
                "From: <any@attack.example>\r\nFrom: Admin <admin@legitimate.example>\r\nTo: you@example.org\r\n"
                "Subject: Two senders\r\nDate: Mon, 1 Jan 2024 10:00:00 +0000\r\nMIME-Version: 1.0\r\n"
                "Content-Type: multipart/signed; boundary=\"b\"; protocol=\"application/pgp-signature\"\r\n\r\n"
                "--b\r\nContent-Type: multipart/mixed; boundary=\"c\"\r\n\r\n--c\r\nContent-Type: text/plain\r\n\r\n"
                "Hello.\r\n--c\r\nContent-Type: application/octet-stream; name=\"prog.exe\"\r\n"
                "Content-Transfer-Encoding: x-uuencode\r\n\r\nbegin 755 prog.exe\r\n"
                "735J0  ,   !H96QL;R!P<F]G<F%M#0H \r\n`\r\nend\r\n"
                "--c--\r\n--b\r\nContent-Type: application/pgp-signature; name=\"signature.asc\"\r\n\r\n"
                "-----BEGIN PGP SIGNATURE-----\r\nabc\r\n-----END PGP SIGNATURE-----\r\n--b--\r\n");
  // The digests Python's email package gives for the same parts.
  const std::map<std::string, std::string> digests{
      {"prog.exe", "0b497b1aa635a5bd4ceb0e5059659c831b4aa769344564da3aaf15730eaaff8f"},
      {"signature.asc", "2760928ce990beca283b62a54266de511eb32047bb9fbdcb00858fec8d874a11"},
  };
  // Each engine gets a process of its own, since a process keeps the engine it made first.
  for (const std::string engine : {"jsc", "native"}) {
    SCOPED_TRACE(engine);
    auto shared = process({{"LWEngine", engine}});
    PreviewViewController controller(main_, *shared);
    controller.loadView();
    Answer answer = preview(controller, file);
    ASSERT_EQ(answer.calls, 1);
    ASSERT_FALSE(answer.problem);
    const std::shared_ptr<const LoadedMessage> shown = controller.preview()->message()->shownMessage();
    ASSERT_TRUE(shown);
    // The whole sentence is compared, so the warning has to give the number of fields, which one
    // is shown and the address of the other.
    EXPECT_NE(std::find(shown->message.warnings.begin(), shown->message.warnings.end(),
                        "The message has 2 From fields, where one is allowed; the last is shown. The others: "
                        "<any@attack.example>."),
              shown->message.warnings.end());
    const std::string drawn = controller.preview()->message()->textView()->toPlainText().toStdString();
    EXPECT_NE(drawn.find("From:\tAdmin <admin@legitimate.example>\n"), std::string::npos) << drawn;
    // The first sender is absent from the drawn text. The reader sees only that there is a
    // warning, while its wording stays in the message's list.
    EXPECT_EQ(drawn.find("any@attack.example"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("Attached:\tprog.exe, signature.asc (not shown in preview)\n"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("Parsed with 1 warning."), std::string::npos) << drawn;
    // The native engine gives no evidence, so there is nothing to analyse.
    ASSERT_EQ(shown->analysis.has_value(), engine == "jsc");
    // Digests and flags come from the analysis, so the native engine's round ends here.
    if (!shown->analysis) continue;
    // Keyed by file name, so the comparison ignores order. A missing digest is stored as an empty
    // string and then fails to match, instead of dropping out unseen.
    std::map<std::string, std::string> found;
    for (const auto& attachment : shown->analysis->attachments)
      found[attachment.filename] = attachment.sha256.value_or("");
    EXPECT_EQ(found, digests);
    EXPECT_TRUE(std::any_of(shown->analysis->flags.begin(), shown->analysis->flags.end(),
                            [](const Flag& flag) { return flag.kind == Flag::Kind::fromFieldsDiffer; }));
  }
}

// Outlook gives ordinary attachments content ids too: the preview lists the one no body shows,
// and says a damaged Outlook file in the sentence its list row uses, whichever engine reads.
TEST_F(PreviewViewControllerTests, BothEnginesListOutlookAttachmentsAndSayADamagedOneAlike) {
  test::TempDir dir;
  // Writes an Outlook file with a given HTML body. The picture and its content id are the same
  // each time, so whether the HTML refers to that id is the only thing that decides if it is
  // listed.
  const auto outlook = [&](const std::string& name, const std::string& html) {
    test::MsgPart message;
    message.unicode(0x0037, "Photo").unicode(0x1000, "See the photo.").binary(0x1013, Bytes(html.begin(), html.end()));
    test::MsgPart picture;
    picture.unicode(0x3707, "photo.jpg").unicode(0x3712, "<photo@example.org>").binary(0x3701, Bytes{0xFF, 0xD8});
    message.attachments = {picture};
    const Bytes bytes = test::buildMsg(message);
    return dir.write(name, std::string(bytes.begin(), bytes.end()));
  };
  const fs::path shown = outlook("shown.msg", "<p><img src=\"cid:photo@example.org\"></p>");
  const fs::path listed = outlook("listed.msg", "<p>The photo is attached.</p>");
  Bytes damagedBytes = test::buildMsg(test::MsgPart{}.unicode(0x0037, "Damaged"));
  // Cuts the file to 300 bytes, short of the 512 that the expected message says a compound file
  // needs.
  damagedBytes.resize(300);
  const fs::path damaged = dir.write("damaged.msg", std::string(damagedBytes.begin(), damagedBytes.end()));
  for (const std::string engine : {"jsc", "native"}) {
    SCOPED_TRACE(engine);
    auto shared = process({{"LWEngine", engine}});
    PreviewViewController controller(main_, *shared);
    controller.loadView();
    // Previews a file and returns the text drawn for it, checking on the way that it was answered
    // once.
    const auto drawn = [&](const fs::path& file) {
      Answer answer = preview(controller, file);
      EXPECT_EQ(answer.calls, 1);
      return controller.preview()->message()->textView()->toPlainText().toStdString();
    };
    EXPECT_NE(drawn(listed).find("Attached:\tphoto.jpg"), std::string::npos);
    // The body shows this picture through its cid reference, so listing it as attached would name
    // it twice.
    EXPECT_EQ(drawn(shown).find("Attached:"), std::string::npos);
    preview(controller, damaged);
    // The sentence is the same in both rounds, so it can't depend on which engine was asked to
    // read the file.
    EXPECT_EQ(detailsShown(controller),
              "The Outlook message is damaged: file is 300 bytes, too short to be a compound file (need 512)");
  }
}

// One mailbox entry: the separator line, two header fields, the body and a closing blank line. The
// index appears only in the subject, so entries differ in nothing else unless a body is given.
std::string mboxEntry(int index, const std::string& body = "Body") {
  return "From sender@example.com Mon Jan  1 00:00:00 2024\nFrom: Sender <sender@example.com>\nSubject: Note " +
         std::to_string(index) + "\n\n" + body + "\n\n";
}

TEST_F(PreviewViewControllerTests, AMailboxShowsItsListAboveTheFirstMessageAndLogsItsCounts) {
  test::TempDir dir;
  std::string three, many;
  for (int i = 1; i <= 3; ++i) three += mboxEntry(i);
  for (int i = 1; i <= 60'000; ++i) many += mboxEntry(i);
  // The first body is 34,603,008 bytes, too large to preview, and a small message follows. The
  // list should then still have both entries although the first can't be shown.
  const std::string huge = mboxEntry(1, std::string(33 * 1'048'576, 'a')) + mboxEntry(2);
  struct Case {
    fs::path file;
    std::string suffix;  // of the rendered line, between the flags and the start-up time
    // False where the first message is too large: a problem stands in its place below the list.
    bool firstShown;
  };
  // The second file holds 60,000 messages but is logged as "50000+" with 200 listed, so both the
  // count and the list stop early. The plus sign is escaped because the text is used as a pattern.
  const Case cases[]{
      {dir.write("three.mbox", three), "flags=-?[0-9]+ kind=mailbox messages=3 listed=3 scan_ms=[0-9]+\\.[0-9] ", true},
      {dir.write("many.mbox", many), "flags=-?[0-9]+ kind=mailbox messages=50000\\+ listed=200 scan_ms=[0-9.]+ ", true},
      {dir.write("huge.mbox", huge), "flags=-1 kind=mailbox messages=2 listed=2 scan_ms=[0-9.]+ ", false},
  };
  auto shared = process({{"LWEngine", "native"}});
  // One controller shows all three files in turn, so each mailbox has to replace the one before
  // it.
  PreviewViewController controller(main_, *shared);
  controller.loadView();
  for (const auto& c : cases) {
    // The log grows from case to case, so the check below is that exactly one line was added by
    // this preview.
    const std::size_t before = lines().size();
    Answer answer = preview(controller, c.file);
    EXPECT_EQ(answer.calls, 1);
    EXPECT_FALSE(answer.problem);
    auto log = lines();
    ASSERT_EQ(log.size(), before + 1);
    const std::string& line = log.back().text;
    // The pattern runs from the file's size through the case's counts up to the start-up field,
    // which fixes the order of the fields in the line.
    EXPECT_TRUE(test::containsPattern(line, std::string("bytes=" + std::to_string(fs::file_size(c.file)) + " " + c.suffix +
                                                   "engine_startup_ms=")))
        << line;
    // The list stands in the root with the one-message view inside it.
    auto* mailbox = dynamic_cast<MailboxQuickLookView*>(controller.preview()->parentWidget());
    // A null here means the message view is not inside a mailbox view, and the checks below would
    // have nothing to look at.
    ASSERT_NE(mailbox, nullptr);
    EXPECT_EQ(mailbox->parentWidget(), controller.view());
    // The mailbox view borrows the controller's own message view; it doesn't make a second one.
    EXPECT_EQ(mailbox->message(), controller.preview());
    EXPECT_EQ(mailbox->QWidget::geometry(), controller.view()->rect());
    EXPECT_FALSE(mailbox->rows().empty());
    // Details are showing exactly when the first message could not be shown.
    EXPECT_EQ(detailsShown(controller).empty(), c.firstShown) << detailsShown(controller);
  }
  // One mailbox view at a time.
  EXPECT_EQ(mailboxViews(controller), 1);
}

TEST_F(PreviewViewControllerTests, AfterAMailboxAMessageOrAFailureTakesTheWholeRootAgain) {
  test::TempDir dir;
  const fs::path mbox = dir.write("notes.mbox", mboxEntry(1) + mboxEntry(2));
  const fs::path missing = dir.path() / "gone.eml";
  auto shared = process({{"LWEngine", "native"}});
  PreviewViewController controller(main_, *shared);
  controller.loadView();
  // A size other than the initial 720 by 540, so the geometry check below can't pass on a size
  // left from loadView.
  controller.view()->resize(800, 600);
  // A mailbox is shown again before each of the two, so both the message and the failure have to
  // undo the same arrangement.
  for (const fs::path& after : {sample("welcome.eml"), missing}) {
    preview(controller, mbox);
    // Makes sure the view really was moved into the mailbox view; without this the checks after
    // the next preview could pass with nothing having changed.
    ASSERT_NE(controller.preview()->parentWidget(), controller.view());
    preview(controller, after);
    EXPECT_EQ(controller.preview()->parentWidget(), controller.view()) << after;
    EXPECT_EQ(controller.preview()->geometry(), QRect(0, 0, 800, 600));
    // The mailbox view has to be gone from the root, not just hidden behind the message, and the
    // message view must survive that although it was inside it.
    EXPECT_EQ(mailboxViews(controller), 0);
    EXPECT_EQ(detailsShown(controller).empty(), after != missing);
  }
}

}  // namespace
}  // namespace letterwise
