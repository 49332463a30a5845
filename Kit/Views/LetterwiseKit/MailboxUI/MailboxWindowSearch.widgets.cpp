/*
 * Runs the search field of a mailbox window and the keyboard's path between the window's panes.
 * buildSearch has to come first, because the other search methods use the field and menu it
 * creates. Typing goes through searchChanged to the model, and choosing a scope goes through
 * scopeChosen, which also rebuilds the menu; both paths end in refreshReaderQuery, so the reader
 * marks the same query the list is filtered by. Escape in the field is caught by eventFilter.
 * Separately, keyView picks the next view for the keyboard and moveKeyboard gives it the focus.
 */
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QTreeView>
#include <QWidgetAction>
#include <algorithm>

#include "LetterwiseKit/MailboxUI/MailboxWindow.hpp"
#include "LetterwiseKit/MailboxUI/MailboxWindowController.hpp"
#include "LetterwiseKit/MailboxUI/MessageListViewController.hpp"
#include "LetterwiseKit/MailboxUI/ReaderViewController.hpp"
#include "LetterwiseKit/MailboxUI/SourcesViewController.hpp"
#include "LetterwiseKit/Platform/LinuxWording.hpp"
#include "LetterwiseKit/Platform/QtText.hpp"
#include "LetterwiseKit/Platform/SymbolIcon.hpp"
#include "LetterwiseKit/Render/MessagePreviewView.hpp"

namespace letterwise {

namespace {

std::string_view menuTitle(MailboxModel::SearchScope scope) {
  switch (scope) {
    case MailboxModel::SearchScope::all:
      return "All";
    case MailboxModel::SearchScope::subject:
      return "Subject";
    case MailboxModel::SearchScope::from:
      return "From";
    case MailboxModel::SearchScope::body:
      return "Body (opened messages)";
  }
  return "All";
}

// A magnifying glass with a small arrow: the field's menu of scopes opens from it.
QIcon scopeIcon() {
  // A desktop theme's own icon is preferred; the drawn glass is the fallback for themes without
  // one.
  const QIcon themed = QIcon::fromTheme(QStringLiteral("edit-find"));
  if (!themed.isNull()) return themed;
  return drawnIcon(QPen(QColor(110, 110, 110), 1.5, Qt::SolidLine, Qt::RoundCap), [](QPainter& painter) {
    painter.drawEllipse(QRectF(2, 2, 8, 8));
    painter.drawLine(QPointF(9, 9), QPointF(12, 12));
    painter.setPen(QPen(QColor(110, 110, 110), 1.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(11.5, 13.5), QPointF(13, 15));
    painter.drawLine(QPointF(13, 15), QPointF(14.5, 13.5));
  });
}

// isVisibleTo asks whether the view would show once the window does, so the answer holds even
// while the window itself is hidden. A null view is refused.
bool canBecomeKeyView(const QWidget* view, const QWidget* window) {
  return view && view->isEnabled() && view->focusPolicy() != Qt::NoFocus && view->isVisibleTo(window);
}

}  // namespace

// The action takes ownership of the field as its default widget, and the menu is the field's
// child, so both go when the action goes. The last step fills the menu and reads the model's
// scope, so model_ must be set before this runs.
void MailboxWindowController::buildSearch() {
  searchField_ = new QLineEdit;
  searchField_->setObjectName(QStringLiteral("search"));
  searchField_->setClearButtonEnabled(true);
  searchField_->setFixedWidth(searchFieldWidth);
  searchField_->setAccessibleName(QStringLiteral("Search messages"));
  searchItem_ = new QWidgetAction(this);
  searchItem_->setObjectName(QStringLiteral("search"));
  searchItem_->setDefaultWidget(searchField_);
  searchItem_->setText(QStringLiteral("Search"));
  searchItem_->setIconText(QStringLiteral("Search"));
  scopeButton_ = searchField_->addAction(scopeIcon(), QLineEdit::LeadingPosition);
  scopeButton_->setObjectName(QStringLiteral("searchScope"));
  scopeButton_->setToolTip(QStringLiteral("Search In"));
  scopeMenu_ = new QMenu(QStringLiteral("Search in"), searchField_);
  QPointer<MailboxWindowController> self(this);
  connect(scopeButton_, &QAction::triggered, this, [self] {
    if (!self) return;
    const QRect field = self->searchField_->rect();
    self->scopeMenu_->popup(self->searchField_->mapToGlobal(field.bottomLeft()));
  });
  connect(searchField_, &QLineEdit::textChanged, this, [self] {
    if (self) self->searchChanged();
  });
  searchField_->installEventFilter(this);
  installScopeMenu();
}

// Builds the menu anew from the model's scope, so the check mark and the placeholder cannot drift
// apart. It runs once at set-up and again after each choice.
void MailboxWindowController::installScopeMenu() {
  const QString tip = qtText(onLinux(searchToolTip));
  searchItem_->setToolTip(tip);
  searchField_->setToolTip(tip);
  searchField_->setAccessibleName(QStringLiteral("Search messages"));

  scopeMenu_->clear();
  QAction* header = scopeMenu_->addAction(QStringLiteral("Search In"));
  header->setEnabled(false);
  const MailboxModel::SearchScope current = model_->scope();
  QPointer<MailboxWindowController> self(this);
  for (MailboxModel::SearchScope scope : allCases<MailboxModel::SearchScope>()) {
    QAction* item = scopeMenu_->addAction(qtText(menuTitle(scope)));
    // The item carries the scope's raw name, which scopeChosen parses back; the visible title may
    // be reworded freely.
    item->setData(qtText(toString(scope)));
    item->setCheckable(true);
    item->setChecked(scope == current);
    connect(item, &QAction::triggered, this, [self, item] {
      if (self) self->scopeChosen(item);
    });
  }
  searchField_->setPlaceholderText(current == MailboxModel::SearchScope::all
                                       ? QStringLiteral("Search")
                                       : QStringLiteral("Search ") + qtText(toString(current)));
}

void MailboxWindowController::searchChanged() {
  model_->setQuery(searchField_->text().toStdString());
  refreshReaderQuery();
}

// The reader holds its own copy of the query, so this must run after the model has taken the new
// query or scope, not before.
void MailboxWindowController::refreshReaderQuery() {
  reader_->query = model_->query();
  reader_->mark(preview()->textView()->adapter());
  reader_->renderStrip();
}

void MailboxWindowController::scopeChosen(QAction* item) {
  if (!item || !item->data().canConvert<QString>()) return;
  const auto scope = fromString<MailboxModel::SearchScope>(item->data().toString().toStdString());
  if (!scope) return;
  model_->setScope(*scope);
  installScopeMenu();
  refreshReaderQuery();
}

// With no mailbox open there is nothing to search, and the focus stays where it is.
void MailboxWindowController::focusSearch() {
  if (model_->roots().empty()) return;
  if (window_) window_->makeFirstResponder(searchField_);
  searchField_->selectAll();
}

// One Escape both empties the field and moves the focus to the list; with an empty field it just
// moves the focus.
void MailboxWindowController::searchCancelled() {
  if (!searchField_->text().isEmpty()) {
    // Clearing the text sends the change, which lists every row again.
    searchField_->clear();
  }
  if (window_) window_->makeFirstResponder(list_->table());
}

bool MailboxWindowController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == searchField_ && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    searchCancelled();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

std::vector<QWidget*> MailboxWindowController::keyViewLoop() const {
  return {searchField_, sources_->outline(), list_->table(), preview()->textView()};
}

// Walks up from the given widget to find its place in the loop, then tries the other views in
// turn, wrapping round. From index 2 of the four views, forward tries 3, 0, 1 and backward tries
// 1, 0, 3. Adding n before subtracting keeps the unsigned index from going below zero. The result
// is null when the widget lies outside the loop or no other view can take the focus.
QWidget* MailboxWindowController::keyView(bool forward, QWidget* from) const {
  const std::vector<QWidget*> loop = keyViewLoop();
  // The view itself, or the loop's view that holds it (a list's viewport, say).
  std::optional<std::size_t> start;
  for (QWidget* candidate = from; candidate && !start; candidate = candidate->parentWidget()) {
    const auto at = std::find(loop.begin(), loop.end(), candidate);
    if (at != loop.end()) start = static_cast<std::size_t>(at - loop.begin());
    if (candidate == window_) break;
  }
  if (!start) return nullptr;
  const std::size_t n = loop.size();
  if (n == 1) return nullptr;
  for (std::size_t offset = 1; offset < n; ++offset) {
    const std::size_t index = forward ? (*start + offset) % n : (*start + n - offset) % n;
    if (canBecomeKeyView(loop[index], window_)) return loop[index];
  }
  return nullptr;
}

// keyboardMove is set just for the length of the focus change, so the window can tell a move made
// by keyboard from other ones. It must be cleared whether or not the view accepts.
bool MailboxWindowController::moveKeyboard(QWidget* to, QWidget*) {
  if (!window_) return false;
  window_->keyboardMove = true;
  const bool accepted = window_->makeFirstResponder(to);
  window_->keyboardMove = false;
  return accepted;
}

}  // namespace letterwise
