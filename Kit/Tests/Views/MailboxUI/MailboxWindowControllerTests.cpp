/*
 * Drives a mailbox window controller through whole user scenarios against a client that holds its
 * requests, so each test decides when a batch of summaries or a load is answered. A scenario opens
 * paths, runs the main queue until no source is still opening, answers the waiting batches, then
 * reads back the title, toolbar, panes, shown row and reader text. The frame settings are shared
 * by all controllers, so they are set before the window is made and cleared after it is gone. A
 * second fixture extends the first with rows whose summaries failed, to cover the problem card,
 * removing, retrying and reopening.
 */
#include "LetterwiseKit/MailboxUI/MailboxWindowController.hpp"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QWidgetAction>
#include <QWindow>

#include "LetterwiseKit/Export/PrintPagesView.hpp"
#include "LetterwiseKit/MailboxUI/DropContainerView.hpp"
#include "LetterwiseKit/MailboxUI/DropZoneView.hpp"
#include "LetterwiseKit/MailboxUI/MailboxToolbarDelegate.hpp"
#include "LetterwiseKit/MailboxUI/MailboxWindow.hpp"
#include "LetterwiseKit/MailboxUI/MessageListViewController.hpp"
#include "LetterwiseKit/MailboxUI/ReaderViewController.hpp"
#include "LetterwiseKit/MailboxUI/SourcesViewController.hpp"
#include "LetterwiseKit/Render/MessagePreviewView.hpp"
#include "Mailbox/MailboxModelFixture.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;
using Command = MailboxWindowController::Command;

// Builds only the message itself; LoadOutcome::loaded then wraps it as a successful answer.
// Everything but subject and text keeps its default, so a test that needs a date sets it on its
// own.
LoadedMessage loaded(std::string subject, std::string text = "Hello there.") {
  LoadedMessage message;
  message.message.subject = std::move(subject);
  message.message.text = std::move(text);
  return message;
}

// Reads the reader's plain text, so the "Opening…" placeholder, a loaded message and an emptied
// reader can all be told apart by one call.
std::string shownText(MailboxWindowController& c) {
  return c.preview()->textView()->toPlainText().toStdString();
}

class MailboxWindowControllerTests : public test::MailboxModelTest {
 protected:
  void SetUp() override {
    test::ensureWidgetApplication();
    // The test keeps its own handle on the settings it gives the controller, and reads the saved
    // frame back through it.
    settings_ = UserSettings("app.letterwise.mac", folder_.path() / "settings");
    MailboxWindowController::setFrameDefaults(*settings_);
    controller_ = std::make_unique<MailboxWindowController>(model_, InspectorSections{});
    controller_->noteRecent = [this](const fs::path& p) { noted_.push_back(p); };
    controller_->onOpen = [this] { ++opened_; };
  }
  void TearDown() override {
    // The controller goes while its frame settings are still in place. Clearing them afterwards
    // keeps this test's folder from being used by the next controller made in the process.
    controller_.reset();
    MailboxWindowController::setFrameDefaults(std::nullopt);
  }

  MailboxWindowController& c() { return *controller_; }
  // Returns once no source is still opening, but leaves the summary batches unanswered. A timeout
  // fails the test without ending it, because ASSERT returns only from this helper.
  void open(const std::vector<fs::path>& paths) {
    c().open(paths, false, false);
    ASSERT_TRUE(main_.runUntil([this] { return model_->sourcesOpening() == 0; }, 30));
  }
  // Answers every batch with summaries named after their rows.
  void listAll() {
    // The queue is looked at again after each answer, so a batch asked for as a result of an
    // earlier answer is answered too.
    while (!client_.batches.empty()) {
      std::vector<MessageSummary> rows;
      // Gives one summary per location, in the batch's order. A location starting at 0 in a.eml is
      // named "a.eml:0".
      for (const auto& location : client_.batches.front().locations)
        rows.push_back(summary(location.url.filename().string() + ":" + std::to_string(location.start)));
      answerBatchWith(std::move(rows));
    }
  }
  // Gives the identifiers in toolbar order, so comparing the whole list checks position as well as
  // presence.
  std::vector<std::string> toolbar() { return MailboxToolbarDelegate::identifiers(*c().toolbar()); }
  // Three messages in a folder, listed and idle, the first shown and loaded.
  fs::path folderOfThree() {
    const fs::path inbox = folder_.folder("Inbox");
    for (const char* name : {"a.eml", "b.eml", "c.eml"}) eml(std::string("Inbox/") + name);
    open({inbox});
    // Answers the summaries but not the load of the first row. A caller finds that load waiting in
    // client_.loads and the reader at "Opening…".
    listAll();
    return inbox;
  }

  std::optional<UserSettings> settings_;
  std::unique_ptr<MailboxWindowController> controller_;
  // Keeps the paths in the order the controller reported them, which the test of the recent list
  // depends on.
  std::vector<fs::path> noted_;
  int opened_ = 0;
};

TEST_F(MailboxWindowControllerTests, ANewWindowIsCompactEmptyAndInvitesADrop) {
  MailboxWindow& window = *c().window();
  EXPECT_EQ(window.size(), QSize(520, 360));
  EXPECT_EQ(window.minimumSize(), QSize(480, 320));
  EXPECT_EQ(window.windowTitle().toStdString(), "Letterwise");
  // With this attribute Qt would delete the window as it closes, behind a controller that still
  // hands it out through window().
  EXPECT_FALSE(window.testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_TRUE(c().showsDropZone());
  // isVisibleTo asks whether the widget would show if the window did, so these checks hold
  // although this window is never shown.
  EXPECT_TRUE(c().dropZone()->isVisibleTo(&window));
  EXPECT_FALSE(c().split()->isVisibleTo(&window));
  EXPECT_EQ(toolbar(), (std::vector<std::string>{"add", "flexibleSpace"}));
  EXPECT_FALSE(c().searchField()->isEnabled());
  EXPECT_EQ(window.focusWidget(), c().dropZone()->openButton());
  EXPECT_EQ(c().searchField()->toolTip().toStdString(), "Search these messages (Ctrl+F)");
  EXPECT_EQ(c().searchField()->placeholderText().toStdString(), "Search");
  EXPECT_EQ(c().dropZone()->footer()->text().toStdString(), "Or preview a single file with letterwise-preview.");
  EXPECT_FALSE(c().validateUserInterfaceItem(Command::toggleSidebar));
  EXPECT_FALSE(c().validateMenuItem(Command::printMessage));
  EXPECT_FALSE(c().validateMenuItem(Command::exportPDF));
  // Without a command the two validators differ: the menu one refuses and the general one accepts.
  EXPECT_FALSE(c().validateMenuItem(std::nullopt));
  EXPECT_TRUE(c().validateUserInterfaceItem(std::nullopt));

  // Every file drag reaches the container: nothing inside takes one.
  for (QWidget* child : c().container()->findChildren<QWidget*>()) EXPECT_FALSE(child->acceptDrops());
  // The drop zone's buttons go to the host.
  int documents = 0;
  c().onOpenDocument = [&] { ++documents; };
  c().dropZone()->openButton()->click();
  EXPECT_EQ(documents, 1);
}

TEST_F(MailboxWindowControllerTests, OpeningNotesWhatItCanClassifyAndKeepsAccessOnlyWhereTheHookAllowed) {
  // An empty list does nothing: no path is noted, onOpen is not called and no source starts
  // opening.
  c().open({}, false, true);
  EXPECT_TRUE(noted_.empty());
  EXPECT_EQ(opened_, 0);
  EXPECT_EQ(model_->sourcesOpening(), 0);

  const fs::path one = eml("one.eml");
  std::vector<fs::path> asked;
  // A refusal does not stop the open. The file is still noted and counted below; only scoped()
  // stays empty, so closing owes no stopAccessing call for it.
  c().startAccessing = [&](const fs::path& p) {
    asked.push_back(p);
    return false;
  };
  c().open({one}, false, true);
  EXPECT_EQ(noted_, std::vector<fs::path>{one});
  EXPECT_EQ(asked, std::vector<fs::path>{one});
  EXPECT_TRUE(c().scoped().empty());
  EXPECT_EQ(opened_, 1);
  ASSERT_TRUE(main_.runUntil([this] { return model_->sourcesOpening() == 0; }, 30));

  const fs::path two = eml("two.eml");
  c().startAccessing = [](const fs::path&) { return true; };
  std::vector<fs::path> stopped;
  c().stopAccessing = [&](const fs::path& p) { stopped.push_back(p); };
  const fs::path nowhere = folder_.path() / "nowhere";
  c().open({two, nowhere}, false, true);
  EXPECT_EQ(noted_, (std::vector<fs::path>{one, two}));  // the missing item is opened, not noted
  // Access is kept by the hook's answer alone, so the path that does not exist is held as well,
  // although it was not noted as recent.
  EXPECT_EQ(c().scoped(), (std::vector<fs::path>{two, nowhere}));
  ASSERT_TRUE(main_.runUntil([this] { return model_->sourcesOpening() == 0; }, 30));
  // The missing path is reported to the user as a notice rather than dropped in silence.
  EXPECT_FALSE(model_->notices().empty());

  int closed = 0;
  c().onClose = [&](MailboxWindowController&) { ++closed; };
  // Closing releases each kept path in the order it was taken and empties scoped(), so none is
  // released twice. The first file is not among them, since its access was refused.
  c().window()->close();
  EXPECT_EQ(stopped, (std::vector<fs::path>{two, nowhere}));
  EXPECT_TRUE(c().scoped().empty());
  EXPECT_EQ(closed, 1);
}

TEST_F(MailboxWindowControllerTests, ManyFilesOpenedTogetherNoteOnlyTheLastFewAsRecent) {
  std::vector<fs::path> files;
  // The list is m0.eml to m29.eml followed by a path that is not there. Taking the last ten of all
  // 31 would leave m21 to m29, only nine files, so the count has to run over what can be
  // classified and start at m20.
  for (int i = 0; i < 30; ++i) files.push_back(eml("m" + std::to_string(i) + ".eml"));
  files.push_back(folder_.path() / "nowhere");
  open(files);
  // The recent list keeps ten: the last ten that can be classified, oldest first, so the last
  // file ends up first.
  const std::vector<fs::path> lastTen(files.begin() + 20, files.begin() + 30);
  EXPECT_EQ(noted_, lastTen);
  // The missing path makes no root: 31 paths were opened and 30 roots remain.
  EXPECT_EQ(model_->roots().size(), 30u);
}

TEST_F(MailboxWindowControllerTests, AFolderShowsThePanesGrowsOnceAndShowsTheFirstRowUntilTheUserChooses) {
  // The window is shown and its events handled before anything is opened, because the test goes on
  // to compare its real geometry with the screen.
  c().window()->show();
  QApplication::processEvents();
  const fs::path inbox = folderOfThree();
  MailboxWindow& window = *c().window();
  EXPECT_FALSE(c().showsDropZone());
  EXPECT_TRUE(c().split()->isVisibleTo(&window));
  EXPECT_FALSE(c().dropZone()->isVisibleTo(&window));
  EXPECT_TRUE(c().sources()->isVisibleTo(&window));
  EXPECT_TRUE(c().list()->isVisibleTo(&window));
  EXPECT_EQ(toolbar(), (std::vector<std::string>{"toggleSidebar", "add", "flexibleSpace", "search"}));
  EXPECT_TRUE(c().searchField()->isEnabled());
  EXPECT_EQ(window.windowTitle().toStdString(), "Inbox");
  // roots() holds indexes into nodes(), so the root's URL is looked up in two steps.
  EXPECT_EQ(c().representedURL(), model_->nodes()[static_cast<std::size_t>(model_->roots()[0])].url);
  EXPECT_TRUE(c().titleHidden());

  // Grown toward the document size, within the screen.
  const QRect screen = window.screen()->availableGeometry();
  // The target is 1180 by 720, each side capped by the screen's free area. On a free area of 1024
  // by 900 the window would become 1024 by 720.
  EXPECT_EQ(window.width(), std::min(1180, screen.width()));
  EXPECT_EQ(window.height(), std::min(720, screen.height()));
  EXPECT_TRUE(screen.contains(window.geometry()));
  const QRect grown = window.geometry();
  // Growing saves the frame by itself; keepFrame is not called in this test.
  EXPECT_TRUE(settings_->string(MailboxWindowController::savedFrameKey));

  // The first visible row is shown, "Opening…" until its load answers.
  ASSERT_EQ(model_->visible().size(), 3u);
  EXPECT_EQ(c().shownRow(), model_->visible()[0]);
  EXPECT_TRUE(c().autoSelecting());
  // Exactly one load may be waiting: filling in the summaries of the list must not ask for the
  // shown row a second time.
  ASSERT_EQ(client_.loads.size(), 1u);
  EXPECT_EQ(shownText(c()), "Opening…");
  int shown = 0;
  c().onReaderShown = [&] { ++shown; };
  client_.answerLoad(ParseClient::LoadOutcome::loaded(loaded("First")));
  // Work the answer left on the main queue has to run before the reader is checked.
  main_.runPending();
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(c().reader()->showingMessage);
  EXPECT_TRUE(c().validateMenuItem(Command::printMessage));

  // The user picks the last row; a re-sort then leaves the reader where it is.
  const std::int64_t picked = model_->visible()[2];
  // Goes through the list's own callback, as a selection made there does. This ends
  // auto-selecting, and without that the sort below would be free to move the reader to the new
  // first row.
  c().list()->onSelect(picked);
  EXPECT_FALSE(c().autoSelecting());
  EXPECT_EQ(c().shownRow(), picked);
  model_->setSort(MailboxModel::SortKey::subject);
  EXPECT_EQ(c().shownRow(), picked);

  // A second source grows nothing again.
  eml("other.eml");
  open({folder_.path() / "other.eml"});
  EXPECT_EQ(window.geometry(), grown);
  // The title names the first root and counts the others, so two roots give "Inbox and 1 more".
  // With more than one root no single path can stand for the window, and representedURL() is
  // empty.
  EXPECT_EQ(window.windowTitle().toStdString(), "Inbox and 1 more");
  EXPECT_EQ(c().representedURL(), std::nullopt);
  (void)inbox;
}

TEST_F(MailboxWindowControllerTests, ThreeRootsNameTheFirstAndASingleMessageShowsTheReaderAloneWithItsFixedCard) {
  folder_.folder("Inbox");
  eml("Inbox/a.eml");
  mbox("Sent.mbox", 1);
  folder_.folder("Archive");
  eml("Archive/b.eml");
  // Two folders and a mailbox file make three roots, which the title counts as one name and "2
  // more".
  open({folder_.path() / "Inbox", folder_.path() / "Sent.mbox", folder_.path() / "Archive"});
  EXPECT_EQ(c().window()->windowTitle().toStdString(), "Inbox and 2 more");
  EXPECT_EQ(c().representedURL(), std::nullopt);
  EXPECT_EQ(c().window()->windowFilePath().toStdString(), "");

  // Alone, a mailbox is named without its ending.
  auto single = MailboxModel::make(client_, main_);
  MailboxWindowController alone(single, {});
  alone.open({folder_.path() / "Sent.mbox"}, false, false);
  ASSERT_TRUE(main_.runUntil([&] { return single->sourcesOpening() == 0; }, 30));
  EXPECT_EQ(alone.window()->windowTitle().toStdString(), "Sent");
  ASSERT_TRUE(alone.representedURL());
  EXPECT_EQ(alone.representedURL()->filename(), "Sent.mbox");

  auto message = MailboxModel::make(client_, main_);
  MailboxWindowController reader(message, {});
  reader.open({eml("lone.eml")}, false, false);
  ASSERT_TRUE(main_.runUntil([&] { return message->sourcesOpening() == 0; }, 30));
  // A single message needs neither sidebar nor list, so both are collapsed and the reader carries
  // the title itself.
  EXPECT_TRUE(message->isSingleMessage());
  EXPECT_TRUE(reader.isSidebarCollapsed());
  EXPECT_TRUE(reader.isListCollapsed());
  EXPECT_TRUE(reader.reader()->isSingleMessage);
  EXPECT_FALSE(reader.titleHidden());
  QAction item;
  // The validator also words the action it is given. Here it refuses the command and still sets
  // "Show Sidebar", because the sidebar is collapsed.
  EXPECT_FALSE(reader.validateUserInterfaceItem(Command::toggleSidebar, &item));
  EXPECT_EQ(item.text().toStdString(), "Show Sidebar");
  // The toolbar's sidebar button is there and disabled, as the menu item is.
  QAction* toggle = MailboxToolbarDelegate::find(*reader.toolbar(), MailboxToolbarDelegate::toggleSidebar);
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE(toggle->isEnabled());
  // Triggering the button from code must not open the sidebar either.
  toggle->trigger();
  EXPECT_TRUE(reader.isSidebarCollapsed());
  // A second file makes it a window with a sidebar: the button comes alive.
  reader.open({eml("second.eml")}, false, false);
  ASSERT_TRUE(main_.runUntil([&] { return message->sourcesOpening() == 0; }, 30));
  EXPECT_FALSE(message->isSingleMessage());
  EXPECT_TRUE(toggle->isEnabled());
  EXPECT_TRUE(MailboxToolbarDelegate::find(*c().toolbar(), MailboxToolbarDelegate::toggleSidebar)->isEnabled());
}

TEST_F(MailboxWindowControllerTests, OnlyACompactWindowGrowsAndAnEmptyWindowNeverSavesItsFrame) {
  // An empty window ignores the request to keep its frame, so its compact size is not remembered.
  c().keepFrame();
  EXPECT_FALSE(settings_->string(MailboxWindowController::savedFrameKey));

  // This is larger than the compact 520 by 360, so opening the folder neither grows the window nor
  // saves a frame.
  c().window()->resize(700, 500);
  c().window()->show();
  QApplication::processEvents();
  folderOfThree();
  EXPECT_EQ(c().window()->size(), QSize(700, 500));
  EXPECT_FALSE(settings_->string(MailboxWindowController::savedFrameKey));
  c().keepFrame();  // as when the user stops moving it
  // The position is read from the window, since the window system may place it anywhere, while the
  // size must be exactly the 700 by 500 set above.
  EXPECT_EQ(settings_->string(MailboxWindowController::savedFrameKey),
            MailboxWindowRules::frameString({static_cast<double>(c().window()->geometry().x()),
                                             static_cast<double>(c().window()->geometry().y()), 700, 500}));
}

TEST_F(MailboxWindowControllerTests, TheSidebarToggleIsWordedByItsStateAndFollowsIt) {
  folderOfThree();
  // A bare action outside any menu is enough, because validation writes the wording into whatever
  // action it is passed. The text changes only when the action is validated again.
  QAction item;
  EXPECT_TRUE(c().validateUserInterfaceItem(Command::toggleSidebar, &item));
  EXPECT_EQ(item.text().toStdString(), "Hide Sidebar");
  c().perform(Command::toggleSidebar);
  EXPECT_TRUE(c().isSidebarCollapsed());
  EXPECT_TRUE(c().validateUserInterfaceItem(Command::toggleSidebar, &item));
  EXPECT_EQ(item.text().toStdString(), "Show Sidebar");
  QAction* toggle = MailboxToolbarDelegate::find(*c().toolbar(), "toggleSidebar");
  ASSERT_NE(toggle, nullptr);
  EXPECT_TRUE(toggle->isEnabled());
  // perform() left the sidebar collapsed, so one press of the toolbar button shows it again: the
  // command and the button act on the same state.
  toggle->trigger();
  EXPECT_FALSE(c().isSidebarCollapsed());
}

// A large mailbox says it is being listed from the moment its summaries are asked for.
TEST_F(MailboxWindowControllerTests, TheProgressLineShowsBeforeTheFirstBatchReturns) {
  c().window()->show();
  // open() waits for the source but answers no batch, so the count stands at 0 of 600 while the
  // line is checked.
  open({mbox("Big.mbox", 600)});
  QApplication::processEvents();
  ASSERT_GE(model_->batchesOutstanding(), 1);
  ASSERT_TRUE(client_.batches.size() >= 1);
  EXPECT_TRUE(c().list()->progress()->isVisibleTo(c().window()));
  EXPECT_EQ(c().list()->progress()->text().toStdString(), "Listing 0 of 600 messages…");
  // However many batches the 600 messages take, all are answered here, and the line must then go
  // away.
  listAll();
  QApplication::processEvents();
  EXPECT_FALSE(c().list()->progress()->isVisibleTo(c().window()));
}

// Adds rows that are known to fail. Summaries are answered with failures through the same client,
// so the problem card is reached by the normal listing path.
class ProblemRowsTests : public MailboxWindowControllerTests {
 protected:
  // Three rows whose summaries failed: each shows its problem card.
  void threeBrokenRows() {
    const fs::path inbox = folder_.folder("Inbox");
    for (const char* name : {"a.eml", "b.eml", "c.eml"}) eml(std::string("Inbox/") + name);
    open({inbox});
    // One answer carries a failure for each of the three rows, so the rows have to be asked for in
    // a single batch.
    answerBatchWith({failed(), failed(), failed()});
    ASSERT_EQ(model_->visible().size(), 3u);
  }
  // Visibility is taken relative to the preview, so it can be asked in tests that never show the
  // window.
  bool showsProblem() { return c().preview()->problemView()->isVisibleTo(c().preview()); }
};

// The first row is opened before its summary arrives; a load that answered first leaves no
// copy behind once the row is known to fail, and the row shows its problem then and later.
TEST_F(ProblemRowsTests, ARowKnownToFailShowsItsProblemOverAnEarlierLoad) {
  const fs::path inbox = folder_.folder("Inbox");
  for (const char* name : {"a.eml", "b.eml"}) eml(std::string("Inbox/") + name);
  open({inbox});
  const std::int64_t first = model_->visible()[0];
  ASSERT_EQ(c().shownRow(), first);
  ASSERT_EQ(client_.loads.size(), 1u);
  client_.answerLoad(ParseClient::LoadOutcome::loaded(loaded("Blank")));
  main_.runPending();
  EXPECT_TRUE(c().reader()->showingMessage);
  answerBatchWith({failed(), summary("fine")});
  EXPECT_TRUE(showsProblem());
  EXPECT_EQ(model_->keptCopy(first), nullptr);
  // Going to the other row and back is the real check: with the kept copy gone, the first row
  // cannot come back as "Blank".
  c().show(model_->visible()[1]);
  c().show(first);
  EXPECT_TRUE(showsProblem());
}

TEST_F(ProblemRowsTests, RemovingFromTheListShowsTheNextThenThePreviousThenNothing) {
  threeBrokenRows();
  const std::vector<std::int64_t> rows = model_->visible();
  // Taken before the row is shown, because opening the folder may already have asked for a load.
  const int asked = client_.loadsAsked;
  c().show(rows[1]);
  EXPECT_TRUE(showsProblem());
  EXPECT_EQ(client_.loadsAsked, asked);  // a known failure is not asked again
  // With rows 0, 1 and 2 and row 1 shown, removing goes to row 2. That is the last one, so the
  // next removal goes back to row 0, and the third leaves nothing to show.
  c().problemAction(UserMessage::Action::removeFromList);
  EXPECT_EQ(c().shownRow(), rows[2]);
  // Removing counts as the user's choice, so the window does not go back to following the first
  // row.
  EXPECT_FALSE(c().autoSelecting());
  c().problemAction(UserMessage::Action::removeFromList);
  EXPECT_EQ(c().shownRow(), rows[0]);
  c().problemAction(UserMessage::Action::removeFromList);
  EXPECT_EQ(c().shownRow(), std::nullopt);
  EXPECT_TRUE(model_->visible().empty());
  EXPECT_FALSE(c().reader()->showingMessage);
  EXPECT_EQ(shownText(c()), "");
}

// The button pressed goes away with the row: the list takes the focus, with no ring, so the
// arrow keys go on through the list.
TEST_F(ProblemRowsTests, AfterRemovingTheFocusIsOnTheList) {
  // The window is shown and activated because the test is about where the keyboard focus ends up.
  c().window()->show();
  c().window()->activateWindow();
  QApplication::processEvents();
  const fs::path inbox = folder_.folder("Inbox");
  for (const char* name : {"a.eml", "b.eml", "c.eml"}) eml(std::string("Inbox/") + name);
  open({inbox});
  // Files that went away after they were listed.
  const MessageSummary gone = MessageSummary::failed(MessageProblem(MessageProblem::Kind::fileGone, "gone"));
  answerBatchWith({gone, gone, gone});
  const std::vector<std::int64_t> rows = model_->visible();
  c().show(rows[0]);
  QApplication::processEvents();
  ASSERT_TRUE(showsProblem());
  const auto& buttons = c().preview()->problemView()->actionButtons();
  ASSERT_FALSE(buttons.empty());
  // For a file that is gone, removing it from the list is the first action offered. The pointer
  // must not be used once the click below has taken the card away.
  QPushButton* remove = buttons.front();
  ASSERT_EQ(remove->objectName(), "removeFromList");
  // As a click gives it.
  remove->setFocus(Qt::MouseFocusReason);
  ASSERT_EQ(c().window()->focusWidget(), remove);
  remove->click();
  QApplication::processEvents();
  EXPECT_EQ(c().shownRow(), rows[1]);
  EXPECT_EQ(c().window()->focusWidget(), c().list()->table());
  // The whole key view loop is checked, not just the table, so a ring left on another view fails
  // the test too.
  for (QWidget* view : c().keyViewLoop()) EXPECT_FALSE(c().showsFocusRing(view));
}

TEST_F(ProblemRowsTests, TryingAgainWaitsForTheRowsSummaryAndALateLoadIsDropped) {
  threeBrokenRows();
  const std::vector<std::int64_t> rows = model_->visible();
  c().show(rows[0]);
  // Trying again asks for the row's summary first and remembers the row in pendingRetry(). Only
  // when a good summary arrives is the message loaded and the pending row cleared.
  c().problemAction(UserMessage::Action::tryAgain);
  EXPECT_EQ(c().pendingRetry(), rows[0]);
  EXPECT_EQ(shownText(c()), "Opening…");
  ASSERT_EQ(client_.batches.size(), 1u);
  answerBatchWith({summary("Back again")});
  EXPECT_EQ(c().pendingRetry(), std::nullopt);
  EXPECT_EQ(c().shownRow(), rows[0]);
  ASSERT_EQ(client_.loads.size(), 1u);  // the row is now loaded

  // The user moves on before the load answers: its answer is dropped.
  c().show(rows[1]);
  int shown = 0;
  c().onReaderShown = [&] { ++shown; };
  client_.answerLoad(ParseClient::LoadOutcome::loaded(loaded("Too late")));
  main_.runPending();
  EXPECT_EQ(shown, 0);
  EXPECT_TRUE(showsProblem());
  EXPECT_EQ(c().shownRow(), rows[1]);
}

TEST_F(ProblemRowsTests, ReopeningTheFolderShowsOpeningThenTheFirstRowItBrings) {
  threeBrokenRows();
  c().show(model_->visible()[2]);
  // Reopening forgets the chosen row. The third was on show, yet the window goes back to
  // auto-selecting and takes the first row of the new listing.
  c().problemAction(UserMessage::Action::reopenFolder);
  EXPECT_EQ(c().shownRow(), std::nullopt);
  EXPECT_TRUE(c().autoSelecting());
  // The folder was the only source: until it is back the window is empty.
  EXPECT_TRUE(c().showsDropZone());
  ASSERT_TRUE(main_.runUntil([this] { return model_->sourcesOpening() == 0; }, 30));
  listAll();
  EXPECT_FALSE(c().showsDropZone());
  ASSERT_EQ(model_->visible().size(), 3u);
  EXPECT_EQ(c().shownRow(), model_->visible().front());
  EXPECT_TRUE(c().autoSelecting());
}

TEST_F(MailboxWindowControllerTests, ADropOpensTheFilesAndTargetsTheZoneOnlyWhileEmpty) {
  const fs::path one = eml("one.eml");
  c().includeSubfolders = [] { return true; };
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(one.string()))});
  // The drag events are sent straight to the container, which takes drags for the whole window, so
  // no real drag is needed.
  QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(c().container(), &enter);
  EXPECT_TRUE(c().dropZone()->isTargeted());
  QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(c().container(), &drop);
  EXPECT_FALSE(c().dropZone()->isTargeted());
  // A drop reaches the same bookkeeping as open(): the file is noted as recent and onOpen is
  // called once.
  EXPECT_EQ(noted_, std::vector<fs::path>{one});
  EXPECT_EQ(opened_, 1);
  ASSERT_TRUE(main_.runUntil([this] { return model_->sourcesOpening() == 0; }, 30));
  EXPECT_FALSE(c().showsDropZone());
  // With the drop zone hidden, the container's own outline is switched on.
  EXPECT_TRUE(c().container()->drawsOutline);
}

}  // namespace
}  // namespace letterwise
