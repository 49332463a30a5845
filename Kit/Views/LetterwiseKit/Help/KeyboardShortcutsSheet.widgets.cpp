/*
 * Lays out the keyboard shortcuts as a three-column grid of keys, explanation and mark, inside a
 * scrolling list with a heading, a note and a Done button. makeWindow builds the dialog without
 * showing it and returns pointers to its parts, which the dialog owns. present fills it with the
 * standard groups, shows it on the parent or centred on the screen, and lets it delete itself on
 * closing.
 */
#include <QDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "LetterwiseKit/Help/KeyboardShortcutsSheet.hpp"
#include "LetterwiseKit/Platform/CloseKeys.hpp"
#include "LetterwiseKit/Platform/LinuxWording.hpp"
#include "LetterwiseKit/Platform/QtText.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"

namespace letterwise::KeyboardShortcutsSheet {
namespace {

// Plain text keeps characters such as < from being read as markup.
QLabel* label(std::string_view text, const QFont& font, QWidget* parent) {
  auto* label = new QLabel(qtText(text), parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  return label;
}

QLabel* secondaryLabel(std::string_view text, QWidget* parent) {
  auto* mark = label(text, qtFont(TextStyle::small), parent);
  mark->setForegroundRole(QPalette::PlaceholderText);
  return mark;
}

void addHeader(QGridLayout* grid, int row, QWidget* parent, const Header& header) {
  auto* title = label(header.title, qtFont(TextStyle::body, FontWeight::semibold), parent);
  title->setAccessibleName(qtText(header.title) + QStringLiteral(", a group of shortcuts"));
  // The space above sets a group apart from the one before it, so the first row goes without.
  title->setContentsMargins(0, row == 0 ? 0 : headerPadding, 0, 0);
  grid->addWidget(title, row, 0, 1, 3, Qt::AlignLeading);
}

void addShortcut(QGridLayout* grid, int row, QWidget* parent, const Shortcut& shortcut) {
  auto* keys = label(shortcut.keys, qtFont(TextStyle::body, FontWeight::medium), parent);
  keys->setAlignment(Qt::AlignRight | Qt::AlignTop);
  auto* what = label(shortcut.what, qtFont(TextStyle::body), parent);
  // Wrapping at a fixed width settles each row's height before the list is measured.
  what->setWordWrap(true);
  what->setFixedWidth(whatWidth);
  auto* mark = secondaryLabel(shortcut.mark, parent);
  // Assistive technology gets a sentence in place of the bare mark; a row without a mark gets no
  // name.
  mark->setAccessibleName(shortcut.mark.empty() ? QString() : qtText(onLinux("the same in every Mac app")));
  grid->addWidget(keys, row, 0, Qt::AlignRight | Qt::AlignTop);
  grid->addWidget(what, row, 1, Qt::AlignLeft | Qt::AlignTop);
  grid->addWidget(mark, row, 2, Qt::AlignLeft | Qt::AlignTop);
}

}  // namespace

Window makeWindow(const std::vector<KeyboardShortcutGroup>& groups, QWidget* parent) {
  Window made;
  auto* dialog = new QDialog(parent);
  addCloseKeys(*dialog, EscapeCloses::yes);
  made.window = dialog;
  dialog->setWindowTitle(qtText(title));
  dialog->setAccessibleName(qtText(title));

  auto* list = new QWidget;
  auto* grid = new QGridLayout(list);
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(4);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setColumnMinimumWidth(1, whatWidth);
  grid->setColumnStretch(1, 0);
  // The scroll area does not resize the list, so the grid itself holds it at the size its rows
  // need.
  grid->setSizeConstraint(QLayout::SetFixedSize);
  // Headers and shortcuts share one count, so each entry gets its own grid row: a header in row 0
  // puts its first shortcut in row 1.
  int index = 0;
  for (const auto& row : rows(groups)) {
    if (const auto* header = std::get_if<Header>(&row))
      addHeader(grid, index, list, *header);
    else
      addShortcut(grid, index, list, std::get<Shortcut>(row));
    ++index;
  }
  made.grid = grid;
  // Measured only after all rows are in, because the scroll area's fixed size is worked out from
  // it.
  const QSize fitting = list->sizeHint();

  auto* scroll = new QScrollArea(dialog);
  scroll->setFrameShape(QFrame::NoFrame);
  // Nothing is cut off sideways, since the area is made wider than the list.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  scroll->setBackgroundRole(QPalette::Window);
  scroll->setWidget(list);
  scroll->setWidgetResizable(false);
  // Room beside the grid for the scroller once the list outgrows its height.
  scroll->setFixedSize(fitting.width() + 16, std::min(maxListHeight, fitting.height()));
  made.list = scroll;

  auto* heading = label(
      title,
      [] {
        QFont font = qtFont(TextStyle::body, FontWeight::bold);
        // Two pixels larger than the body text.
        font.setPixelSize(static_cast<int>(pointSize(TextStyle::body)) + 2);
        return font;
      }(),
      dialog);
  auto* note = secondaryLabel(KeyboardShortcuts::standardNote(), dialog);
  note->setWordWrap(true);
  note->setMaximumWidth(noteWidth);

  auto* done = new QPushButton(qtText(doneTitle), dialog);
  // Return presses Done.
  done->setDefault(true);
  done->setAutoDefault(true);
  done->setMinimumWidth(80);
  QObject::connect(done, &QPushButton::clicked, dialog, &QDialog::accept);
  made.done = done;

  // The list sits 16 from the sides, everything else 20.
  auto* stack = new QVBoxLayout(dialog);
  stack->setContentsMargins(16, 20, 16, 16);
  stack->setSpacing(0);
  // The stack's 16 and these 4 add up to the 20 on the left; the note and the button row add the
  // same 4.
  heading->setContentsMargins(4, 0, 0, 0);
  stack->addWidget(heading);
  stack->addSpacing(12);
  stack->addWidget(scroll);
  stack->addSpacing(12);
  note->setContentsMargins(4, 0, 4, 0);
  stack->addWidget(note);
  stack->addSpacing(16);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(0, 0, 4, 0);
  buttons->addStretch(1);
  buttons->addWidget(done);
  stack->addLayout(buttons);
  // Holds the dialog at the size of its contents, so the user cannot resize it.
  stack->setSizeConstraint(QLayout::SetFixedSize);
  return made;
}

QDialog* present(QWidget* parent) {
  auto made = makeWindow(KeyboardShortcuts::groups(), parent);
  QDialog* dialog = made.window;
  // The returned pointer is good only until the dialog closes.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  if (parent) {
    dialog->open();
  } else {
    // The dialog has not been shown, so its size must be settled before the centred position is
    // computed from it.
    dialog->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
      dialog->move(
          QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, dialog->size(), screen->availableGeometry()).topLeft());
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
  }
  // Done after showing on either path, so the keyboard starts on the button and not in the list.
  made.done->setFocus();
  return dialog;
}

}  // namespace letterwise::KeyboardShortcutsSheet
