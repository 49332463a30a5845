/*
 * Checks the general settings pane against a settings store in a temporary folder and a fake
 * source of forced values. Each test stores or forces values first, builds the pane, then reads
 * its controls, or changes a control, calls its handler and reads the store again. The store is
 * the only link between the test and the pane, so values changed behind the pane's back show only
 * after another render().
 */
#include <gtest/gtest.h>

#include "LetterwiseKit/Settings/GeneralSettingsPane.hpp"
#include "Support/TempDir.hpp"
#include "Support/FixedManaged.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

class GeneralPaneTests : public ::testing::Test {
 protected:
  void SetUp() override { test::ensureWidgetApplication(); }

  // Each call makes a new object over the same name and folder. A value set through one is read
  // back through the next, so the tests check what was really stored and not what one object
  // remembers.
  UserSettings defaults() const { return UserSettings("app.letterwise.mac", folder.path()); }
  SuppressibleWarnings warnings() const { return SuppressibleWarnings(defaults()); }

  std::unique_ptr<GeneralSettingsPane> make(std::optional<std::string> ownDomain = "app.letterwise.test") {
    auto pane = std::make_unique<GeneralSettingsPane>(defaults(), managed, warnings(), ownDomain);
    // Asking for the widget builds the pane, and the tests read its controls straight after
    // make().
    pane->widget();
    return pane;
  }

  test::TempDir folder;
  std::shared_ptr<test::FixedManaged> managed = std::make_shared<test::FixedManaged>();
};

TEST_F(GeneralPaneTests, NothingStoredShowsTheDefaultsUnlocked) {
  auto pane = make();
  EXPECT_EQ(pane->title(), "General");
  EXPECT_EQ(pane->symbolName(), "gearshape");
  EXPECT_EQ(pane->openFilesIn()->currentText(), "Current window");
  EXPECT_EQ(pane->openFilesIn()->count(), 2);
  EXPECT_FALSE(pane->subfolders()->isChecked());
  EXPECT_EQ(pane->showEmailsAs()->currentText(), "Formatted");
  EXPECT_EQ(pane->showEmailsAs()->itemText(1), "Plain Text");
  EXPECT_FALSE(pane->resetWarnings()->isEnabled());
  for (auto* lock : {pane->openFilesInLock(), pane->subfoldersLock(), pane->showEmailsAsLock()})
    EXPECT_TRUE(lock->isHidden());
  EXPECT_TRUE(pane->openFilesIn()->isEnabled());
}

TEST_F(GeneralPaneTests, StoredValuesShowAndChoicesAreStored) {
  // These go in before make(), so the pane's first render already has to show them.
  defaults().set("DefaultBodyView", "original");
  defaults().set("OpenFilesIn", "newWindow");
  defaults().set("OpenFolderIncludesSubfolders", true);
  auto pane = make();
  EXPECT_EQ(pane->showEmailsAs()->currentText(), "Formatted") << "the original view is no default here";
  EXPECT_EQ(pane->openFilesIn()->currentText(), "New window");
  EXPECT_TRUE(pane->subfolders()->isChecked());

  // setCurrentIndex() does not send the activated signal, which Qt keeps for a choice by the user,
  // so the handler is called by hand.
  pane->openFilesIn()->setCurrentIndex(0);
  pane->choseOpenFilesIn();
  EXPECT_EQ(defaults().string("OpenFilesIn"), "currentWindow");
  pane->subfolders()->setChecked(false);
  pane->toggledSubfolders();
  EXPECT_EQ(defaults().value("OpenFolderIncludesSubfolders"), boost::json::value(false));
  // A remembered last view is put in place so that the choice below has something to clear: a new
  // default must not be overruled by an older remembered view.
  defaults().set("LastBodyView", "formatted");
  pane->showEmailsAs()->setCurrentIndex(1);
  pane->choseShowEmailsAs();
  EXPECT_EQ(defaults().string("DefaultBodyView"), "plaintext");
  EXPECT_FALSE(defaults().value("LastBodyView"));
}

TEST_F(GeneralPaneTests, ForcedSettingsLockTheirControls) {
  // The forced value is not one the popup knows. It still locks the control, and the popup falls
  // back to its first choice.
  managed->force("app.letterwise.mac", "OpenFilesIn", "bogus");
  managed->force("app.letterwise.mac", "OpenFolderIncludesSubfolders", true);
  auto pane = make();
  EXPECT_FALSE(pane->openFilesIn()->isEnabled());
  EXPECT_FALSE(pane->openFilesInLock()->isHidden());
  EXPECT_EQ(pane->openFilesIn()->currentText(), "Current window");
  EXPECT_FALSE(pane->subfolders()->isEnabled());
  EXPECT_TRUE(pane->subfolders()->isChecked()) << "a locked box shows the value in force";
  EXPECT_FALSE(pane->subfoldersLock()->isHidden());
  EXPECT_TRUE(pane->showEmailsAs()->isEnabled());

  // The body view forced only in the application's own domain locks too.
  managed->force("app.letterwise.test", "DefaultBodyView", "plaintext");
  // The value was forced after the pane was built, so the lock appears only with this render.
  pane->render();
  EXPECT_FALSE(pane->showEmailsAs()->isEnabled());
  EXPECT_FALSE(pane->showEmailsAsLock()->isHidden());
  EXPECT_EQ(pane->showEmailsAs()->currentText(), "Plain Text");
}

TEST_F(GeneralPaneTests, ResetBringsHiddenExplanationsBack) {
  auto pane = make();
  // This writes through its own object; the pane learns of it from the store at the next render.
  warnings().suppress(SuppressibleWarning::macOSConfirmsHandlerChange);
  pane->render();
  EXPECT_TRUE(pane->resetWarnings()->isEnabled());
  // click() does nothing on a disabled button, so the reset depends on the enabled state checked
  // just before.
  pane->resetWarnings()->click();
  EXPECT_FALSE(warnings().isSuppressed(SuppressibleWarning::macOSConfirmsHandlerChange));
  EXPECT_FALSE(pane->resetWarnings()->isEnabled());
}

}  // namespace
}  // namespace letterwise
