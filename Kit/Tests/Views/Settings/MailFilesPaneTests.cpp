/*
 * Runs the mail files pane, and the preview pane beside it, on real models whose system, launcher,
 * results and clock are fakes. A test calls makeModels() first, since both panes are handed the
 * choice model it leaves in the fixture, then builds a pane and acts through its handlers. What
 * comes out is read from the controls, from the calls the fake system recorded, from the list of
 * explanations shown, and from the store in the temporary folder. No real dialog opens: the pane's
 * explanation hook is replaced by one that returns a prepared answer.
 */
#include <gtest/gtest.h>

#include <QStandardItemModel>

#include "EmlHandling/EmlFakes.hpp"
#include "LetterwiseKit/Settings/MailFilesSettingsPane.hpp"
#include "LetterwiseKit/Settings/SettingsWindow.hpp"
#include "Support/TempDir.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

// Qt keeps the enabled state of a single choice in the item model, not in the popup. The index
// must be that of an existing choice, since item() gives null for any other; a popup with another
// kind of model reads as not enabled.
bool itemEnabled(QComboBox* popup, int index) {
  auto* model = qobject_cast<QStandardItemModel*>(popup->model());
  return model && model->item(index)->isEnabled();
}

// The texts come in popup order, so a comparison also catches a choice that moved, is missing or
// was added.
QStringList items(QComboBox* popup) {
  QStringList out;
  for (int i = 0; i < popup->count(); ++i) out << popup->itemText(i);
  return out;
}

// The .eml models over the fakes of the system, as the settings see them.
class MailFilesPaneTests : public ::testing::Test {
 protected:
  void SetUp() override { test::ensureWidgetApplication(); }

  UserSettings defaults() const { return UserSettings("app.letterwise.mac", folder.path()); }
  SuppressibleWarnings warnings() const { return SuppressibleWarnings(defaults()); }

  // With a switch that can run, or none as shipped.
  void makeModels(bool withSwitch) {
    // The order matters: the choice model is made from the other two. Without a switch quickLook
    // stays null, and the choice model is given that null, which is how the tests stand for a
    // build that cannot change the preview.
    eml = EmlHandlingModel::make(system, managed, store, ownApp, clock.schedule());
    if (withSwitch) {
      // The helper is written as a real file, so the path handed to the switch model exists on
      // disk.
      const auto helper = folder.write("helper/letterwise-qlswitch", "#!/bin/sh\n");
      quickLook = QuickLookSwitchModel::make(launcher, results, &signal, managed, helper, true, clock.clock(),
                                             clock.schedule());
    }
    choice = EmlChoiceModel::make(eml, quickLook);
    // The refresh comes before any pane is made, so a pane's first render works from a model that
    // has already been refreshed.
    choice->refresh();
  }

  std::unique_ptr<MailFilesSettingsPane> makePane() {
    auto pane = std::make_unique<MailFilesSettingsPane>(choice, warnings(), defaults());
    // The hook notes which app the explanation names and returns the fixture's answer. It captures
    // the fixture and reads answer when it is called, so a test may change answer after the pane
    // is built.
    pane->presentExplanation = [this](const std::string& target) {
      explained.push_back(target);
      return answer;
    };
    pane->widget();
    return pane;
  }

  test::TempDir folder;
  test::VirtualClock clock;
  test::FakeHandlerSystem system;
  test::FakeEmlSettingsStore store;
  test::FakeManagedPreferences managed;
  test::FakeLauncher launcher;
  test::FakeResults results;
  test::FakeSignal signal;
  std::filesystem::path ownApp = "/usr/share/applications/letterwise.desktop";
  // Members are destroyed in reverse order, so the models, declared after the fakes they were made
  // from, are gone before those fakes are.
  std::shared_ptr<EmlHandlingModel> eml;
  std::shared_ptr<QuickLookSwitchModel> quickLook;
  std::shared_ptr<EmlChoiceModel> choice;
  std::vector<std::string> explained;
  // The first value is whether the user continues, the second whether the box that hides the
  // explanation is ticked. By default the user continues and leaves the box alone.
  ExplanationAnswer answer{true, false};
};

TEST_F(MailFilesPaneTests, WithoutAHandlerTheDoubleClickPopupOffersNoAppFirst) {
  makeModels(false);
  auto pane = makePane();
  // No app had them before: none is named to go back to.
  EXPECT_EQ(items(pane->doubleClickPopUp()), (QStringList{"No app", "Letterwise"}));
  EXPECT_EQ(pane->doubleClickPopUp()->currentIndex(), 0);
  // The first entry only states how things stand. It is the current one but cannot be picked, as
  // there is nothing to switch to.
  EXPECT_FALSE(itemEnabled(pane->doubleClickPopUp(), 0));
  EXPECT_EQ(pane->opensStatus()->text(), "Opens in No app");
  EXPECT_EQ(pane->previewStatus()->text(), "Preview: File manager");
  EXPECT_FALSE(pane->useLetterwiseButton()->isHidden());
  EXPECT_EQ(items(pane->previewPopUp()), (QStringList{"Letterwise", "File manager"}));
  // As shipped there is no switch: the preview popup is disabled beside its note.
  EXPECT_FALSE(pane->previewPopUp()->isEnabled());
  EXPECT_FALSE(pane->previewNoHelper()->isHidden());
  EXPECT_EQ(pane->previewNoHelper()->text(), "This version of Letterwise can’t change it.");
  EXPECT_EQ(pane->choiceHelp()->text(), "Sets the app that opens .eml files when you double-click them.");
}

TEST_F(MailFilesPaneTests, AnUnknownStandingShowsADisabledNotKnownUntilKnown) {
  makeModels(true);
  // The same order is used for both answers below, so only the election in the answer differs
  // between the two halves of the test.
  QLSwitchOrder order;
  order.id = "x";
  order.request = QLSwitchRequest::status;
  results.answer(order, true, MailPreviewElection::unknown);
  // The switch model takes in the answer before the pane exists, so the pane's first render
  // already shows it.
  quickLook->refresh();
  auto pane = makePane();
  EXPECT_EQ(pane->previewPopUp()->itemText(0), "Not known");
  EXPECT_FALSE(itemEnabled(pane->previewPopUp(), 0));
  EXPECT_EQ(pane->previewPopUp()->currentIndex(), 0);
  EXPECT_EQ(pane->previewStatus()->text(), "Preview: not known");

  // With a known standing the extra entry goes away and the popup is back to two choices. An
  // ignored election shows as Letterwise being the current one.
  results.answer(order, true, MailPreviewElection::ignored);
  quickLook->refresh();
  pane->render();
  EXPECT_EQ(items(pane->previewPopUp()), (QStringList{"Letterwise", "File manager"}));
  EXPECT_EQ(pane->previewPopUp()->currentText(), "Letterwise");
}

TEST_F(MailFilesPaneTests, WhileASwitchWaitsThePopupShowsItsTargetAndTheRestWaits) {
  makeModels(true);
  auto pane = makePane();
  EXPECT_TRUE(pane->previewPopUp()->isEnabled());
  EXPECT_FALSE(pane->previewSpinner()->isAnimating());
  // The entry is found by its data and not by its position, which shifts when an entry such as
  // \"Not known\" stands in front.
  pane->previewPopUp()->setCurrentIndex(pane->previewPopUp()->findData("letterwise"));
  pane->choseSpaceBarPreview(pane->previewPopUp());
  // Nothing was put into results and the virtual clock is not moved, so the request stays open.
  // The checks below mean something only in that state, hence the assertion that stops the test.
  ASSERT_TRUE(std::holds_alternative<QuickLookSwitchModel::Waiting>(quickLook->request()));
  EXPECT_EQ(pane->previewPopUp()->currentText(), "Letterwise");
  EXPECT_FALSE(pane->previewPopUp()->isEnabled());
  EXPECT_TRUE(pane->previewSpinner()->isAnimating());
  EXPECT_FALSE(pane->useLetterwiseButton()->isEnabled());
  EXPECT_FALSE(pane->useMailButton()->isEnabled());
  EXPECT_FALSE(pane->doubleClickPopUp()->isEnabled());
  EXPECT_EQ(pane->statusLine()->field()->text(), "Switching…");
}

TEST_F(MailFilesPaneTests, TheExplanationComesFirstUnlessHiddenAndOnlyContinueRecordsTheBox) {
  makeModels(false);
  auto pane = makePane();
  // Cancelled with the box ticked: nothing asked of the system, nothing suppressed.
  answer = {false, true};
  pane->useLetterwise(pane->useLetterwiseButton());
  EXPECT_EQ(explained, std::vector<std::string>{"Letterwise"});
  EXPECT_TRUE(system.calls.empty());
  EXPECT_FALSE(warnings().isSuppressed(SuppressibleWarning::macOSConfirmsHandlerChange));

  // Not a click: nothing at all.
  QObject plain;
  pane->useLetterwise(&plain);
  pane->useLetterwise(nullptr);
  EXPECT_EQ(explained.size(), 1u);

  // Hidden: choosing Letterwise in the popup asks nothing first.
  warnings().suppress(SuppressibleWarning::macOSConfirmsHandlerChange);
  pane->doubleClickPopUp()->setCurrentIndex(pane->doubleClickPopUp()->findData("letterwise"));
  pane->choseDoubleClick(pane->doubleClickPopUp());
  EXPECT_EQ(explained.size(), 1u);
  // This stops the test before the first call is read, which would be out of range if none had
  // been made.
  ASSERT_EQ(system.calls.size(), 1u);
  EXPECT_EQ(system.calls[0].application, ownApp);
}

TEST_F(MailFilesPaneTests, ContinueWithTheBoxTickedHidesTheExplanation) {
  makeModels(false);
  auto pane = makePane();
  // Here the user continues with the box ticked, so two things must follow: the warning is stored
  // as suppressed, and the system is asked exactly once.
  answer = {true, true};
  pane->useLetterwise(pane->useLetterwiseButton());
  EXPECT_TRUE(warnings().isSuppressed(SuppressibleWarning::macOSConfirmsHandlerChange));
  EXPECT_EQ(system.calls.size(), 1u);
  EXPECT_EQ(MailFilesSettingsPane::explanationTitle(), "This changes the app for all .eml files");
  EXPECT_EQ(MailFilesSettingsPane::explanationText("Letterwise"),
            "All .eml documents will open with “Letterwise”.\n\nYou can change this back here at any time, or in your "
            "file manager with Properties ▸ Open With.");
}

TEST_F(MailFilesPaneTests, RevealingTheDoubleClickControlOpensTheAdvancedRows) {
  makeModels(false);
  auto pane = makePane();
  EXPECT_FALSE(pane->advancedToggle()->isChecked());
  // The rows are reached by index below, so the test ends here if there are not two of them.
  ASSERT_EQ(pane->advancedRows().size(), 2u);
  EXPECT_TRUE(pane->advancedRows()[0].content->isHidden());
  // The popup sits in the advanced rows, which start out hidden. Highlighting has to open them
  // first, or the ring would mark a control nobody can see.
  pane->highlight(SettingsControl::doubleClick);
  EXPECT_TRUE(pane->advancedToggle()->isChecked());
  EXPECT_FALSE(pane->advancedRows()[0].content->isHidden());
  EXPECT_FALSE(pane->advancedRows()[1].label->isHidden());
  // Opening the rows for the user is remembered just like a setting, so it lasts beyond this pane.
  EXPECT_EQ(defaults().value("SettingsMailFilesAdvancedShown"), boost::json::value(true));
  EXPECT_EQ(pane->highlighted(), pane->doubleClickPopUp());
  EXPECT_EQ(pane->view(SettingsControl::emlChoice), pane->useLetterwiseButton());
}

TEST_F(MailFilesPaneTests, ThePreviewPaneSendsTheUserToTheDoubleClickPopup) {
  makeModels(false);
  // The order counts: the tests below take index 0 for the mail files pane and index 1 for the
  // preview pane, and cast without a check.
  std::vector<std::unique_ptr<SettingsPane>> panes;
  panes.push_back(std::make_unique<MailFilesSettingsPane>(choice, warnings(), defaults()));
  panes.push_back(std::make_unique<QuickLookSettingsPane>(choice));
  SettingsWindowController window(std::move(panes), defaults());
  window.select("Preview");
  auto& preview = static_cast<QuickLookSettingsPane&>(*window.panes()[1]);
  EXPECT_EQ(preview.title(), "Preview");
  EXPECT_FALSE(preview.previewPopUp()->isEnabled());
  EXPECT_FALSE(preview.previewNoHelper()->isHidden());
  EXPECT_FALSE(preview.statusLine()->isShowing());
  // No file manager previews with Letterwise, and the row claims none does.
  EXPECT_EQ(preview.msgNote()->text(),
            "Shown by the letterwise-preview command. File managers don’t preview them with Letterwise.");

  // The click passes through the window, not from pane to pane: the window selects the other pane,
  // which then opens its advanced rows and highlights the popup.
  preview.changeDoubleClick()->click();
  EXPECT_EQ(window.selectedPane().title(), "Mail Files");
  auto& mailFiles = static_cast<MailFilesSettingsPane&>(*window.panes()[0]);
  EXPECT_TRUE(mailFiles.advancedToggle()->isChecked());
  EXPECT_EQ(mailFiles.highlighted(), mailFiles.doubleClickPopUp());
}

TEST_F(MailFilesPaneTests, AWaitingDoubleClickRequestLeavesThePreviewPanesLineEmpty) {
  makeModels(true);
  QuickLookSettingsPane preview(choice);
  preview.widget();
  // The request concerns the double-click app, which belongs to the other pane. The two panes
  // share one choice model, so this one must tell the requests apart and keep its line empty.
  choice->setOpensInLetterwise(true, test::click());
  preview.render();
  EXPECT_FALSE(preview.statusLine()->isShowing());
  EXPECT_EQ(preview.statusLine()->field()->text(), "");
}

}  // namespace
}  // namespace letterwise
