#include "AppMenus.hpp"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace letterwise {

namespace {

// The focused widget's own copy() or selectAll(), as text views and fields have them.
bool focusHas(const char* slot) {
  QWidget* focus = QApplication::focusWidget();
  return focus && focus->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(slot)) >= 0;
}

void callOnFocus(const char* method) {
  if (QWidget* focus = QApplication::focusWidget()) QMetaObject::invokeMethod(focus, method);
}

}  // namespace

AppMenus::AppMenus(Handlers handlers) : handlers_(std::move(handlers)) {
  QMenu* file = addMenu(QStringLiteral("&File"));
  QAction* open = file->addAction(QStringLiteral("Open…"));
  open->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
  connect(open, &QAction::triggered, this, [this] {
    if (handlers_.open) handlers_.open();
  });
  QAction* openFolder = file->addAction(QStringLiteral("Open Folder…"));
  openFolder->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+O")));
  connect(openFolder, &QAction::triggered, this, [this] {
    if (handlers_.openFolder) handlers_.openFolder();
  });
  if (handlers_.recent) file->addMenu(handlers_.recent);
  file->addSeparator();
  closeWindow_ = file->addAction(QStringLiteral("Close Window"));
  closeWindow_->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
  connect(closeWindow_, &QAction::triggered, this, [this] {
    AppWindow* front = handlers_.front ? handlers_.front() : nullptr;
    if (QWidget* active = QApplication::activeWindow()) active->close();
    else if (front) front->widget()->close();
  });
  file->addSeparator();
  addCommand(*file, WindowCommand::print, QStringLiteral("Print…"))
      ->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
  addCommand(*file, WindowCommand::exportPDF, QStringLiteral("Export as PDF…"));
  file->addSeparator();
  QAction* quit = file->addAction(QStringLiteral("Quit"));
  quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
  quit->setMenuRole(QAction::QuitRole);
  connect(quit, &QAction::triggered, this, [this] {
    if (handlers_.quit) handlers_.quit();
  });

  QMenu* edit = addMenu(QStringLiteral("&Edit"));
  copy_ = edit->addAction(QStringLiteral("Copy"));
  copy_->setShortcut(QKeySequence::Copy);
  connect(copy_, &QAction::triggered, this, [] { callOnFocus("copy"); });
  selectAll_ = edit->addAction(QStringLiteral("Select All"));
  selectAll_->setShortcut(QKeySequence::SelectAll);
  connect(selectAll_, &QAction::triggered, this, [] { callOnFocus("selectAll"); });
  edit->addSeparator();
  addCommand(*edit, WindowCommand::find, QStringLiteral("Find"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));

  QMenu* view = addMenu(QStringLiteral("&View"));
  addCommand(*view, WindowCommand::toggleSidebar, QStringLiteral("Hide Sidebar"));

  for (QMenu* menu : menuList_) connect(menu, &QMenu::aboutToShow, this, [this] { validate(); });
  validate();
}

AppMenus::~AppMenus() = default;

QMenu* AppMenus::addMenu(const QString& title) {
  menus_.push_back(std::make_unique<QMenu>(title));
  menuList_.push_back(menus_.back().get());
  return menus_.back().get();
}

QAction* AppMenus::addCommand(QMenu& menu, WindowCommand command, const QString& title) {
  QAction* action = menu.addAction(title);
  commands_[command] = action;
  connect(action, &QAction::triggered, this, [this, command] {
    AppWindow* front = handlers_.front ? handlers_.front() : nullptr;
    // A shortcut may fire before any menu showed: ask the window again.
    if (front && front->validate(command).enabled) front->perform(command);
  });
  return action;
}

void AppMenus::install(QMenuBar& bar) const {
  for (QMenu* menu : menuList_) bar.addMenu(menu);
}

void AppMenus::validate() {
  AppWindow* front = handlers_.front ? handlers_.front() : nullptr;
  for (auto& [command, action] : commands_) {
    CommandState state = front ? front->validate(command) : CommandState{};
    action->setEnabled(state.enabled);
    if (state.title) action->setText(QString::fromStdString(*state.title));
  }
  closeWindow_->setEnabled(QApplication::activeWindow() != nullptr || front != nullptr);
  copy_->setEnabled(focusHas("copy()"));
  selectAll_->setEnabled(focusHas("selectAll()"));
}

}  // namespace letterwise
