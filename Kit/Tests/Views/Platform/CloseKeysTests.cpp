#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <functional>

#include "LetterwiseKit/About/AboutPanel.hpp"
#include "LetterwiseKit/About/AcknowledgementsWindowController.hpp"
#include "LetterwiseKit/Help/KeyboardShortcutsSheet.hpp"
#include "LetterwiseKit/Settings/SettingsWindow.hpp"
#include "Support/TempDir.hpp"
#include "Views/WidgetApplication.hpp"

namespace letterwise {
namespace {

// Shows the window, makes it the active one, as a click on it would, and presses the keys
// there, as the keyboard would: through Qt's shortcut map.
bool closesOn(QWidget& window, QKeyCombination keys) {
  window.show();
  QApplication::setActiveWindow(&window);
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, keys.key(), keys.keyboardModifiers());
  return !window.isVisible();
}

class CloseKeysTests : public ::testing::Test {
 protected:
  void SetUp() override { test::ensureWidgetApplication(); }
  test::TempDir folder;
};

// Every window without a menu bar of its own closes on Ctrl+W; those that are only read close
// on Escape too. Settings keeps Escape for its panes.
TEST_F(CloseKeysTests, CtrlWClosesEveryKindOfWindowAndEscapeTheOnesThatAreOnlyRead) {
  struct Case {
    const char* window;
    std::function<QWidget*()> make;
    bool escapeCloses;
  };
  std::unique_ptr<AcknowledgementsWindowController> notices;
  std::unique_ptr<SettingsWindowController> settings;
  std::unique_ptr<QDialog> about;
  const Case cases[] = {
      {"Acknowledgements",
       [&] {
         notices = std::make_unique<AcknowledgementsWindowController>(std::string("Notices.\n"));
         return notices->window();
       },
       true},
      {"Keyboard Shortcuts", [] { return KeyboardShortcutsSheet::present(nullptr); }, true},
      {"About",
       [&] {
         about.reset(AboutPanel::makeDialog({std::nullopt, "Letterwise", "Version 1.0", "© 2026"}));
         return about.get();
       },
       true},
      {"Settings",
       [&] {
         std::vector<std::unique_ptr<SettingsPane>> panes;
         settings = std::make_unique<SettingsWindowController>(std::move(panes),
                                                               UserSettings("app.letterwise.mac", folder.path()));
         return settings->window();
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    for (QKeyCombination keys : {QKeyCombination(Qt::ControlModifier, Qt::Key_W), QKeyCombination(Qt::Key_Escape)}) {
      QPointer<QWidget> window = c.make();
      ASSERT_TRUE(window);
      const bool closes = keys.key() == Qt::Key_W || c.escapeCloses;
      EXPECT_EQ(closesOn(*window, keys), closes) << QKeySequence(keys).toString().toStdString();
      if (window) window->close();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
}

}  // namespace
}  // namespace letterwise
