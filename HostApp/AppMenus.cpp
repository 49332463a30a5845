/*
 * Builds one set of menus that the menu bars of several windows share, and routes each item to its
 * target. Items go three ways: to a handler of the application, to the front window as a
 * WindowCommand, or by method name to the widget with the focus. The front window and the focus
 * are looked up when an item fires, not when it is built, since both change while the menus stay
 * the same. validate() brings enabled states and titles up to date, and runs at the end of
 * construction and before a menu shows.
 */
#include "AppMenus.hpp"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "LetterwiseKit/About/Acknowledgements.hpp"
#include "LetterwiseKit/Help/HelpLinks.hpp"
#include "LetterwiseKit/Help/KeyboardShortcutsSheet.hpp"
#include "LetterwiseKit/Help/UninstallGuidance.hpp"
#include "LetterwiseKit/Settings/UpdateWords.hpp"

namespace letterwise {

namespace {

// The focused widget's own copy() or selectAll(), as text views and fields have them.
bool focusHas(const char* slot) {
  QWidget* focus = QApplication::focusWidget();
  // The meta-object knows methods by normalized signature, so callers pass "copy()" with its
  // parentheses. A widget without the method gives -1, and no focus counts as not having it.
  return focus && focus->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(slot)) >= 0;
}

void callOnFocus(const char* method) {
  // Takes the bare name, "copy", unlike focusHas. With no widget in focus nothing happens.
  if (QWidget* focus = QApplication::focusWidget()) QMetaObject::invokeMethod(focus, method);
}

}  // namespace

// The handlers are moved into the member first, and the body reads them from there. Whether an
// addHandler item is enabled is settled from them here, so they must be complete when passed in.
AppMenus::AppMenus(Handlers handlers) : handlers_(std::move(handlers)) {
  QMenu* file = addMenu(QStringLiteral("&File"));
  addHandler(*file, "New Window", handlers_.newWindow, "Ctrl+N");
  QAction* open = file->addAction(QStringLiteral("Open…"));
  open->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
  // The handler is tested when the item fires, and the item stays enabled without one, unlike
  // those made by addHandler.
  connect(open, &QAction::triggered, this, [this] {
    if (handlers_.open) handlers_.open();
  });
  QAction* openFolder = file->addAction(QStringLiteral("Open Folder…"));
  openFolder->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+O")));
  connect(openFolder, &QAction::triggered, this, [this] {
    if (handlers_.openFolder) handlers_.openFolder();
  });
  if (handlers_.recent) file->addMenu(handlers_.recent);
  addHandler(*file, "Add…", handlers_.add, "Ctrl+Alt+O");
  file->addSeparator();
  closeWindow_ = file->addAction(QStringLiteral("Close Window"));
  closeWindow_->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
  connect(closeWindow_, &QAction::triggered, this, [this] {
    AppWindow* front = handlers_.front ? handlers_.front() : nullptr;
    // The active window may be another than a mailbox window, such as a dialog, and is closed
    // first; the front mailbox window is the fallback when the application has no active window.
    if (QWidget* active = QApplication::activeWindow()) active->close();
    else if (front) front->widget()->close();
  });
  file->addSeparator();
  addCommand(*file, WindowCommand::print, QStringLiteral("Print…"))
      ->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
  addCommand(*file, WindowCommand::exportPDF, QStringLiteral("Export as PDF…"))
      ->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+E")));
  file->addSeparator();
  QAction* quit = file->addAction(QStringLiteral("Quit"));
  quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
  quit->setMenuRole(QAction::QuitRole);
  connect(quit, &QAction::triggered, this, [this] {
    if (handlers_.quit) handlers_.quit();
  });

  QMenu* edit = addMenu(QStringLiteral("&Edit"));
  addFocusCommand(*edit, QStringLiteral("Undo"), QKeySequence::Undo, "undo");
  // The table's Ctrl+Shift+Z first, then the desktop's others (Ctrl+Y).
  QAction* redo = addFocusCommand(*edit, QStringLiteral("Redo"), QKeySequence::Redo, "redo");
  QList<QKeySequence> redoKeys{QKeySequence(QStringLiteral("Ctrl+Shift+Z"))};
  // Standard bindings of Ctrl+Y and Ctrl+Shift+Z end up as Ctrl+Shift+Z, Ctrl+Y: the key already
  // in the list is skipped. setShortcuts then replaces what addFocusCommand had set.
  for (const QKeySequence& keys : QKeySequence::keyBindings(QKeySequence::Redo))
    if (!redoKeys.contains(keys)) redoKeys << keys;
  redo->setShortcuts(redoKeys);
  edit->addSeparator();
  addFocusCommand(*edit, QStringLiteral("Cut"), QKeySequence::Cut, "cut");
  // Copy and Select All are kept in members of their own and not in focusCommands_, so validate()
  // handles them on separate lines.
  copy_ = edit->addAction(QStringLiteral("Copy"));
  copy_->setShortcut(QKeySequence::Copy);
  connect(copy_, &QAction::triggered, this, [] { callOnFocus("copy"); });
  addFocusCommand(*edit, QStringLiteral("Paste"), QKeySequence::Paste, "paste");
  selectAll_ = edit->addAction(QStringLiteral("Select All"));
  selectAll_->setShortcut(QKeySequence::SelectAll);
  connect(selectAll_, &QAction::triggered, this, [] { callOnFocus("selectAll"); });
  edit->addSeparator();
  addCommand(*edit, WindowCommand::find, QStringLiteral("Find"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
  edit->addSeparator();
  settings_ = addHandler(*edit, "Settings…", handlers_.settings, "Ctrl+,");
  settings_->setMenuRole(QAction::PreferencesRole);

  QMenu* view = addMenu(QStringLiteral("&View"));
  // This title is just the starting one; validate() replaces it when the front window words its
  // own.
  addCommand(*view, WindowCommand::toggleSidebar, QStringLiteral("Hide Sidebar"))
      ->setShortcut(QKeySequence(QStringLiteral("F9")));
  view->addSeparator();
  addCommand(*view, WindowCommand::expandAllSections, QStringLiteral("Expand All Sections"))
      ->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+E")));
  addCommand(*view, WindowCommand::collapseAllSections, QStringLiteral("Collapse All Sections"))
      ->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+C")));

  QMenu* window = addMenu(QStringLiteral("&Window"));
  QAction* minimize = window->addAction(QStringLiteral("Minimize"));
  minimize->setShortcut(QKeySequence(QStringLiteral("Ctrl+M")));
  connect(minimize, &QAction::triggered, this, [] {
    if (QWidget* active = QApplication::activeWindow()) active->showMinimized();
  });

  QMenu* help = addMenu(QStringLiteral("&Help"));
  // F1 is the desktop's help key; Ctrl+? stays for hands that learnt it.
  addHandler(*help, HelpLinks::userGuideTitle, handlers_.userGuide, "F1")
      ->setShortcuts({QKeySequence(QStringLiteral("F1")), QKeySequence(QStringLiteral("Ctrl+?"))});
  addHandler(*help, HelpLinks::adminGuideTitle, handlers_.adminGuide);
  addHandler(*help, HelpLinks::contactSupportTitle, handlers_.contactSupport);
  help->addSeparator();
  addHandler(*help, KeyboardShortcutsSheet::menuTitle, handlers_.keyboardShortcuts);
  help->addSeparator();
  checkForUpdates_ = addHandler(*help, UpdateWords::menuTitle, handlers_.checkForUpdates);
  addHandler(*help, UninstallGuidance::menuTitle, handlers_.uninstall);
  addHandler(*help, Acknowledgements::menuTitle, handlers_.acknowledgements);
  addHandler(*help, "About Letterwise", handlers_.about)->setMenuRole(QAction::AboutRole);

  // Connected after the last addMenu, since a menu added later would not be in the list. Opening
  // one menu refreshes the items of them all.
  for (QMenu* menu : menuList_) connect(menu, &QMenu::aboutToShow, this, [this] { validate(); });
  validate();
}

AppMenus::~AppMenus() = default;

QMenu* AppMenus::addMenu(const QString& title) {
  // The menus have no parent widget: menus_ owns them, and menuList_ holds the same pointers in
  // the same order for callers and for install().
  menus_.push_back(std::make_unique<QMenu>(title));
  menuList_.push_back(menus_.back().get());
  return menus_.back().get();
}

QAction* AppMenus::addHandler(QMenu& menu, std::string_view title, const std::function<void()>& handler,
                              const char* keys) {
  // A string_view need not end in a zero byte, so the length is passed along.
  QAction* action = menu.addAction(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
  if (keys) action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
  action->setEnabled(static_cast<bool>(handler));
  // The lambda keeps its own copy of the handler, so it does not depend on the reference passed
  // in.
  connect(action, &QAction::triggered, this, [handler] {
    if (handler) handler();
  });
  return action;
}

QAction* AppMenus::addFocusCommand(QMenu& menu, const QString& title, QKeySequence::StandardKey keys,
                                   const char* method) {
  QAction* action = menu.addAction(title);
  action->setShortcut(keys);
  connect(action, &QAction::triggered, this, [method] { callOnFocus(method); });
  // Only the pointer to the name is stored, here and in the lambda, so it must outlive the menus;
  // the callers pass string literals.
  focusCommands_.emplace_back(action, method);
  return action;
}

QAction* AppMenus::addCommand(QMenu& menu, WindowCommand command, const QString& title) {
  QAction* action = menu.addAction(title);
  // One action is kept per command: adding the same command twice would leave the first item out
  // of validate().
  commands_[command] = action;
  connect(action, &QAction::triggered, this, [this, command] {
    AppWindow* front = handlers_.front ? handlers_.front() : nullptr;
    // A shortcut may fire before any menu showed: ask the window again.
    if (front && front->validate(command).enabled) front->perform(command);
  });
  return action;
}

void AppMenus::install(QMenuBar& bar) const {
  // A menu bar does not take ownership of a menu added this way, which lets the same menus sit on
  // several bars and outlive each of them.
  for (QMenu* menu : menuList_) bar.addMenu(menu);
}

void AppMenus::validate() {
  AppWindow* front = handlers_.front ? handlers_.front() : nullptr;
  for (auto& [command, action] : commands_) {
    // Without a front window the default state disables the item and carries no title, so the item
    // keeps the text it last had.
    CommandState state = front ? front->validate(command) : CommandState{};
    action->setEnabled(state.enabled);
    if (state.title) action->setText(QString::fromStdString(*state.title));
  }
  closeWindow_->setEnabled(QApplication::activeWindow() != nullptr || front != nullptr);
  copy_->setEnabled(focusHas("copy()"));
  selectAll_->setEnabled(focusHas("selectAll()"));
  // The names are stored bare for invokeMethod, so "undo" becomes "undo()" for the lookup.
  for (auto& [action, method] : focusCommands_) action->setEnabled(focusHas((std::string(method) + "()").c_str()));
  // Both handlers have to be set before the policy is asked; if either is missing the item is
  // hidden.
  const bool offered = handlers_.checkForUpdates && handlers_.offersCheckNow && handlers_.offersCheckNow();
  checkForUpdates_->setVisible(offered);
  checkForUpdates_->setEnabled(offered);
}

}  // namespace letterwise
