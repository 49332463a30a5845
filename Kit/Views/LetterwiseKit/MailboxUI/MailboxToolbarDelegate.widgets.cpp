/*
 * Makes, finds, inserts and removes toolbar items by identifier. insert is the main path: it
 * returns a matching item that is already there, or else tries item and then systemItem, connects
 * the sidebar toggle, calls willAddItem and places the action. Object names hold this together,
 * since find, willAddItem and remove recognise an item by its name alone. The search item is
 * supplied through searchItem rather than created here, so it has to be set before it can be
 * inserted.
 */
#include "LetterwiseKit/MailboxUI/MailboxToolbarDelegate.hpp"

#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QSizePolicy>
#include <QToolBar>
#include <QWidget>
#include <QWidgetAction>
#include <algorithm>
#include <functional>
#include <string>

#include "LetterwiseKit/Platform/QtText.hpp"
#include "LetterwiseKit/Platform/SymbolIcon.hpp"

namespace letterwise {

namespace {

QIcon toolbarIcon(const std::function<void(QPainter&)>& draw) {
  return drawnIcon(QPen(QColor(90, 90, 90), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin), draw);
}

// A spacer the toolbar stretches, standing for a flexible space.
class SpacerAction : public QWidgetAction {
 public:
  SpacerAction(QObject* parent, bool flexible) : QWidgetAction(parent), flexible_(flexible) {}

 protected:
  // Qt calls this when the action joins a toolbar. The expanding spacer takes the width the other
  // items leave, so in the default order it pushes the search item to the far end; the fixed one
  // is 8 pixels wide.
  QWidget* createWidget(QWidget* parent) override {
    auto* spacer = new QWidget(parent);
    if (flexible_)
      spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    else
      spacer->setFixedWidth(8);
    return spacer;
  }

 private:
  bool flexible_;
};

}  // namespace

MailboxToolbarDelegate::MailboxToolbarDelegate(QObject* parent) : QObject(parent) {}

std::vector<std::string_view> MailboxToolbarDelegate::defaultItemIdentifiers() {
  return {toggleSidebar, add, flexibleSpace, search};
}

std::vector<std::string_view> MailboxToolbarDelegate::allowedItemIdentifiers() {
  return {toggleSidebar, add, flexibleSpace, space, search};
}

QIcon MailboxToolbarDelegate::plusIcon() {
  const QIcon themed = QIcon::fromTheme(QStringLiteral("list-add"));
  if (!themed.isNull()) return themed;
  return toolbarIcon([](QPainter& p) {
    p.drawLine(QPointF(8, 3), QPointF(8, 13));
    p.drawLine(QPointF(3, 8), QPointF(13, 8));
  });
}

QIcon MailboxToolbarDelegate::sidebarIcon() {
  const QIcon themed = QIcon::fromTheme(QStringLiteral("sidebar-show"));
  if (!themed.isNull()) return themed;
  return toolbarIcon([](QPainter& p) {
    p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
    p.drawLine(QPointF(6, 2.5), QPointF(6, 13.5));
  });
}

QAction* MailboxToolbarDelegate::item(std::string_view identifier, QObject* parent) {
  // May be null when no search item is set. insert then tries systemItem, which does not know this
  // identifier, and returns null.
  if (identifier == search) return searchItem;
  if (identifier != add) return nullptr;
  auto* action = new QAction(plusIcon(), qtText(addTitle), parent);
  action->setObjectName(qtText(add));
  action->setIconText(qtText(addTitle));
  action->setToolTip(qtText(addToolTip));
  // Goes through addPressed, which reads onAdd at each press, so the callback can be set or
  // replaced after the button is made.
  connect(action, &QAction::triggered, this, [this] { addPressed(); });
  return action;
}

QAction* MailboxToolbarDelegate::systemItem(std::string_view identifier, QObject* parent) {
  QAction* action = nullptr;
  if (identifier == toggleSidebar) {
    action = new QAction(sidebarIcon(), QStringLiteral("Toggle Sidebar"), parent);
    action->setToolTip(QStringLiteral("Show or hide the sidebar"));
  } else if (identifier == flexibleSpace || identifier == space) {
    action = new SpacerAction(parent, identifier == flexibleSpace);
  }
  if (action) action->setObjectName(qtText(identifier));
  return action;
}

void MailboxToolbarDelegate::willAddItem(QAction* item) {
  if (!item || item->objectName() != qtText(toggleSidebar)) return;
  // The callback is asked once per call, not watched. With no callback the toggle is enabled.
  item->setEnabled(sidebarToggleEnabled ? sidebarToggleEnabled() : true);
}

void MailboxToolbarDelegate::addPressed() {
  if (onAdd) onAdd();
}

std::vector<std::string> MailboxToolbarDelegate::identifiers(const QToolBar& toolbar) {
  std::vector<std::string> names;
  for (QAction* action : toolbar.actions()) names.push_back(action->objectName().toStdString());
  return names;
}

QAction* MailboxToolbarDelegate::find(const QToolBar& toolbar, std::string_view identifier) {
  for (QAction* action : toolbar.actions())
    if (action->objectName() == qtText(identifier)) return action;
  return nullptr;
}

QAction* MailboxToolbarDelegate::insert(QToolBar& toolbar, std::string_view identifier, int index) {
  // An item already present stays where it is and the index is ignored. This holds for spaces too:
  // a second "space" yields the first one.
  if (QAction* present = find(toolbar, identifier)) return present;
  QAction* action = item(identifier, &toolbar);
  if (!action) action = systemItem(identifier, &toolbar);
  if (!action) return nullptr;
  // A search item supplied without a name gets one here; otherwise find would miss it and a later
  // insert or remove would not recognise it.
  if (action->objectName().isEmpty()) action->setObjectName(qtText(identifier));
  // Connected here because systemItem is static and has no delegate to call. Each toggle reaching
  // this point is newly made, so it gets one connection.
  if (identifier == toggleSidebar)
    connect(action, &QAction::triggered, this, [this] {
      if (onToggleSidebar) onToggleSidebar();
    });
  willAddItem(action);
  const QList<QAction*> actions = toolbar.actions();
  // With three items, index -1 becomes 0 and goes before the first, while 9 becomes 3, past the
  // last, and the null passed to insertAction appends.
  const int at = std::clamp(index, 0, static_cast<int>(actions.size()));
  toolbar.insertAction(at < actions.size() ? actions[at] : nullptr, action);
  return action;
}

void MailboxToolbarDelegate::remove(QToolBar& toolbar, std::string_view identifier) {
  QAction* action = find(toolbar, identifier);
  if (!action) return;
  // removeAction only detaches the action, so deletion is a separate step. deleteLater puts it off
  // until control returns to the event loop, in case the action is still emitting a signal.
  toolbar.removeAction(action);
  // The search item is the controller's and comes back; the others are made anew.
  if (action->objectName() != qtText(search)) action->deleteLater();
}

}  // namespace letterwise
