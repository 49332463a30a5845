/*
 * Builds and shows the dialog that asks before a link is followed. make lays out the widgets from
 * a LinkPrompt and hands them back in a Sheet without showing them; present calls make, shows the
 * dialog and turns its end into one Choice for the completion. The two meet in the dialog's result
 * code: a button ends the dialog with a code made from its index, and present passes that code to
 * answer together with the prompt.
 */
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <memory>

#include "LetterwiseKit/MailboxUI/LinkSheet.hpp"
#include "LetterwiseKit/Platform/QtText.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"

namespace letterwise {

namespace {

QLabel* wrappingLabel(const std::string& text, const QFont& font, QWidget* parent) {
  auto* label = new QLabel(qtText(text), parent);
  // QLabel guesses the format by default, so markup inside the text would be rendered instead of
  // shown as it is.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(font);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

LinkSheet::Sheet LinkSheet::make(const LinkPrompt& prompt, QWidget* parent) {
  Sheet sheet{};
  // A named domain in the prompt makes this a warning, which picks both the icon and its
  // accessible name below.
  sheet.warning = prompt.namedDomain.has_value();
  auto* dialog = new QDialog(parent);
  sheet.dialog = dialog;
  dialog->setWindowTitle(qtText(prompt.title));

  sheet.icon = new QLabel(dialog);
  const QIcon icon = dialog->style()->standardIcon(sheet.warning ? QStyle::SP_MessageBoxWarning
                                                                 : QStyle::SP_MessageBoxInformation);
  sheet.icon->setPixmap(icon.pixmap(48, 48));
  sheet.icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  sheet.icon->setAccessibleName(sheet.warning ? QStringLiteral("Warning") : QStringLiteral("Information"));

  sheet.title = wrappingLabel(prompt.title, qtFont(TextStyle::body, FontWeight::semibold), dialog);
  sheet.notes = wrappingLabel(informativeText(prompt), qtFont(TextStyle::small), dialog);
  sheet.notes->setVisible(!prompt.notes.empty());

  // Plain text only: the address is never turned into something that can be clicked.
  sheet.address = new QPlainTextEdit(dialog);
  sheet.address->setPlainText(qtText(prompt.address));
  sheet.address->setReadOnly(true);
  sheet.address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  sheet.address->setFont(qtFont(TextStyle::small, FontWeight::regular, FontFamily::monospaced));
  sheet.address->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // An address may have no spaces to break at. With the horizontal scroll bar off, breaking
  // anywhere keeps a long one inside the fixed-size box, where it scrolls vertically.
  sheet.address->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  sheet.address->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  sheet.address->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  sheet.address->document()->setDocumentMargin(4);
  sheet.address->setFixedSize(addressWidth, addressHeight);
  sheet.address->setAccessibleName(QStringLiteral("Link address"));
  sheet.address->setAcceptDrops(false);

  auto* text = new QVBoxLayout;
  text->setSpacing(8);
  text->addWidget(sheet.title);
  text->addWidget(sheet.notes);
  text->addWidget(sheet.address);

  auto* body = new QHBoxLayout;
  body->setSpacing(16);
  body->addWidget(sheet.icon, 0, Qt::AlignTop);
  body->addLayout(text, 1);

  // Built here: a message box would reorder the buttons by their roles.
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  row->addStretch(1);
  for (std::size_t i = 0; i < prompt.buttons.size(); ++i) {
    auto* button = new QPushButton(qtText(prompt.buttons[i].title), dialog);
    // Push buttons in a dialog are auto-default unless told otherwise, and would take over the
    // Return key when focused. Only the first button keeps that role.
    button->setAutoDefault(i == 0);
    button->setDefault(i == 0);
    // The position is carried in the result code: the third button has i = 2 and ends the dialog
    // with firstButton + 2.
    const int code = firstButton + static_cast<int>(i);
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, code] { dialog->done(code); });
    row->addWidget(button);
    sheet.buttons.push_back(button);
  }

  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(20, 20, 20, 16);
  layout->setSpacing(16);
  layout->addLayout(body);
  layout->addLayout(row);
  if (!sheet.buttons.empty()) sheet.buttons.front()->setFocus();
  return sheet;
}

// With a window, open returns at once and the completion runs later; without one, exec blocks
// until the dialog ends.
void LinkSheet::present(const LinkPrompt& prompt, QWidget* window, Completion completion) {
  const Sheet sheet = make(prompt, window);
  QDialog* dialog = sheet.dialog;
  // Exactly one answer: the dialog's end, or its destruction with the window underneath.
  auto answered = std::make_shared<bool>(false);
  auto finish = [answered, completion](LinkPrompt::Choice choice) {
    // The flag is shared by the copies of finish in both connections. After a click, finished
    // delivers the choice and deleteLater leads to destroyed, whose cancel stops here.
    if (*answered) return;
    *answered = true;
    if (completion) completion(choice);
  };
  // The prompt is captured by value because the dialog can outlive this call and the caller's
  // reference.
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, prompt, finish](int result) {
    finish(answer(prompt, result));
    dialog->deleteLater();
  });
  QObject::connect(dialog, &QObject::destroyed, [finish] { finish(LinkPrompt::Choice::cancel); });
  if (window) {
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
  } else {
    dialog->exec();
  }
}

}  // namespace letterwise
