#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <functional>
#include <map>

#include "AppMenus.hpp"
#include "LetterwiseKit/Help/KeyboardShortcuts.hpp"
#include "Support/OffscreenApplication.hpp"

namespace letterwise {
namespace {

// The test drives this window by hand: `states` holds what validate() answers, and `performed`
// collects the commands that reach perform(), in order. The remaining overrides give fixed answers
// or do nothing.
struct FakeWindow : AppWindow {
  QMainWindow window;
  std::map<WindowCommand, CommandState> states;
  std::vector<WindowCommand> performed;

  // The interface asks a const method for a non-const QWidget*, and a member is const inside a
  // const method, hence the cast.
  QWidget* widget() const override { return const_cast<QMainWindow*>(&window); }
  bool hasRoots() const override { return true; }
  bool isIdle() const override { return true; }
  std::optional<MailboxWindows::Point> topLeft() const override { return std::nullopt; }
  void moveTopLeft(MailboxWindows::Point) override {}
  void centre() override {}
  void expandAllSections() override {}
  void open(const std::vector<std::filesystem::path>&, bool) override {}
  CommandState validate(WindowCommand command) const override {
    auto it = states.find(command);
    // A command without an entry gets a default CommandState. The test below relies on it reading
    // as disabled: exportPDF is never given an entry and must stay off.
    return it == states.end() ? CommandState{} : it->second;
  }
  void perform(WindowCommand command) override { performed.push_back(command); }
  bool isSettled() const override { return true; }
};

TEST(AppMenusTests, CommandsFollowTheFrontWindowsValidationAndGoToIt) {
  test::ensureOffscreenApplication<QApplication>();
  FakeWindow window;
  // The handler captures this pointer by reference, so assigning it later changes the front window
  // without building the menus again.
  AppWindow* front = nullptr;
  AppMenus::Handlers handlers;
  handlers.front = [&] { return front; };
  AppMenus menus(handlers);

  QMenuBar& bar = *window.window.menuBar();
  menus.install(bar);
  // The ampersands in the expected titles are Qt's mnemonic markers, which text() returns along
  // with the words.
  QStringList titles;
  for (QAction* action : bar.actions()) titles << action->text();
  EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Window", "&Help"}));
  EXPECT_EQ(menus.action(WindowCommand::print)->text(), "Print…");
  EXPECT_EQ(menus.action(WindowCommand::print)->shortcut(), QKeySequence("Ctrl+P"));
  EXPECT_EQ(menus.action(WindowCommand::find)->shortcut(), QKeySequence("Ctrl+F"));
  EXPECT_EQ(menus.action(WindowCommand::exportPDF)->text(), "Export as PDF…");

  // No window: every command disabled.
  for (auto command : {WindowCommand::print, WindowCommand::exportPDF, WindowCommand::find, WindowCommand::toggleSidebar})
    EXPECT_FALSE(menus.action(command)->isEnabled());

  // From here a window is in front, but only the two commands given a state are allowed. The
  // second field, when set, replaces the item's text, as the sidebar item shows.
  front = &window;
  window.states[WindowCommand::print] = {true, std::nullopt};
  window.states[WindowCommand::toggleSidebar] = {true, "Show Sidebar"};
  // Validated when a menu is about to show.
  emit menus.menus()[0]->aboutToShow();
  EXPECT_TRUE(menus.action(WindowCommand::print)->isEnabled());
  EXPECT_FALSE(menus.action(WindowCommand::exportPDF)->isEnabled());
  EXPECT_TRUE(menus.action(WindowCommand::toggleSidebar)->isEnabled());
  EXPECT_EQ(menus.action(WindowCommand::toggleSidebar)->text(), "Show Sidebar");

  menus.action(WindowCommand::print)->trigger();
  EXPECT_EQ(window.performed, std::vector<WindowCommand>{WindowCommand::print});

  // A command whose window no longer allows it does nothing, even before the menus are
  // validated again.
  window.states[WindowCommand::print] = {false, std::nullopt};
  menus.action(WindowCommand::print)->trigger();
  // Still the single entry from the first trigger: the action was enabled, yet the window's new
  // answer kept the command from it.
  EXPECT_EQ(window.performed.size(), 1u);
  // Validation can also be asked for directly, without a menu about to show.
  menus.validate();
  EXPECT_FALSE(menus.action(WindowCommand::print)->isEnabled());
}

TEST(AppMenusTests, FileMenuHoldsItsItemsInOrderWithTheRecentSubmenu) {
  test::ensureOffscreenApplication<QApplication>();
  // Declared before the menus so that it is destroyed after them; the handlers carry only its
  // address.
  QMenu recent(QStringLiteral("Open Recent"));
  int opened = 0;
  AppMenus::Handlers handlers;
  handlers.open = [&] { ++opened; };
  handlers.recent = &recent;
  AppMenus menus(handlers);
  QStringList titles;
  // A separator has no text of its own, so a dash stands for it and its place in the order is
  // compared too.
  for (QAction* action : menus.menus()[0]->actions()) titles << (action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(titles, (QStringList{"New Window", "Open…", "Open Folder…", "Open Recent", "Add…", "-", "Close Window", "-",
                                 "Print…", "Export as PDF…", "-", "Quit"}));
  // Positions follow the list just compared: 1 is "Open…" and 2 is "Open Folder…".
  menus.menus()[0]->actions()[1]->trigger();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(menus.menus()[0]->actions()[1]->shortcut(), QKeySequence("Ctrl+O"));
  EXPECT_EQ(menus.menus()[0]->actions()[2]->shortcut(), QKeySequence("Ctrl+Shift+O"));
}

// Walks the menus depth first, listing an item that opens a submenu before the submenu's own
// items. The lambda is held in a std::function because it has to call itself by name.
std::vector<QAction*> allActions(const AppMenus& menus) {
  std::vector<QAction*> out;
  std::function<void(QMenu*)> walk = [&](QMenu* menu) {
    for (QAction* action : menu->actions()) {
      out.push_back(action);
      if (action->menu()) walk(action->menu());
    }
  };
  for (QMenu* menu : menus.menus()) walk(menu);
  return out;
}

// The sheet and USER.md tell the keys the menus bind: every in-menu row of the table is the
// shortcut of an item, in the text the menus show.
TEST(AppMenusTests, EveryInMenuShortcutOfTheTableIsBoundByAnItem) {
  test::ensureOffscreenApplication<QApplication>();
  AppMenus menus(AppMenus::Handlers{});
  // Maps a shortcut's native text to the item that binds it. Should two items share a shortcut,
  // the later one walked stays in the map, which is enough to tell that the shortcut is bound.
  std::map<QString, QString> bound;
  for (QAction* action : allActions(menus))
    for (const QKeySequence& keys : action->shortcuts())
      bound[keys.toString(QKeySequence::NativeText)] = action->text();
  for (const auto& shortcut : KeyboardShortcuts::all()) {
    // Rows marked as not in a menu are skipped, as no item is expected to bind them.
    if (!shortcut.inMenu) continue;
    EXPECT_TRUE(bound.contains(QString::fromStdString(shortcut.keys))) << shortcut.keys << " " << shortcut.what;
  }
}

TEST(AppMenusTests, TheHelpMenuOffersItsCommandsAndChecksForUpdatesOnlyWhileAllowed) {
  test::ensureOffscreenApplication<QApplication>();
  // Captured by reference below, so the answer can change after the menus are built.
  bool offered = false;
  int about = 0;
  AppMenus::Handlers handlers;
  handlers.about = [&] { ++about; };
  handlers.userGuide = [] {};
  handlers.checkForUpdates = [] {};
  handlers.offersCheckNow = [&] { return offered; };
  AppMenus menus(handlers);
  QMenu* help = menus.menus().back();
  QStringList titles;
  for (QAction* action : help->actions()) titles << (action->isSeparator() ? "-" : action->text());
  EXPECT_EQ(titles,
            (QStringList{"Letterwise Help", "Admin Guide…", "Contact Support…", "-", "Keyboard Shortcuts…", "-",
                         "Check for Updates…", "Uninstall Letterwise…", "Acknowledgements…", "About Letterwise"}));
  // `offered` was false when the menus were built, so the item starts hidden. Its place in the
  // list above shows that it is hidden, not left out.
  EXPECT_FALSE(menus.checkForUpdates()->isVisible());
  offered = true;
  // Showing the menu asks offersCheckNow again, and the item appears now that the answer is true.
  emit help->aboutToShow();
  EXPECT_TRUE(menus.checkForUpdates()->isVisible());
  // Position 1 is "Admin Guide…", for which this test sets no handler.
  EXPECT_FALSE(help->actions()[1]->isEnabled()) << "no handler, no command";
  help->actions().back()->trigger();
  EXPECT_EQ(about, 1);

  EXPECT_EQ(menus.settings()->text(), "Settings…");
  EXPECT_FALSE(menus.settings()->isEnabled()) << "until the settings window exists";
  EXPECT_EQ(menus.settings()->shortcut(), QKeySequence("Ctrl+,"));
}

}  // namespace
}  // namespace letterwise
