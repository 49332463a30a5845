#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "LetterwiseKit/About/AboutPanel.hpp"
#include "LetterwiseKit/Platform/CloseKeys.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"

namespace letterwise::AboutPanel {
namespace {

constexpr int iconSide = 128;

QString qt(const std::string& text) { return QString::fromStdString(text); }

QLabel* centredLabel(const QString& text, const QFont& font, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setFont(font);
  label->setAlignment(Qt::AlignHCenter);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

QDialog* makeDialog(const Options& options, QWidget* parent) {
  auto* dialog = new QDialog(parent);
  addCloseKeys(*dialog, EscapeCloses::yes);
  dialog->setWindowTitle(QStringLiteral("About ") + qt(options.name));
  dialog->setAccessibleName(dialog->windowTitle());
  auto* stack = new QVBoxLayout(dialog);
  stack->setContentsMargins(24, 20, 24, 16);
  stack->setSpacing(8);
  if (options.applicationIcon) {
    auto* icon = new QLabel(dialog);
    icon->setObjectName(QStringLiteral("icon"));
    // Fits the icon in a square without distorting it: 256 by 128 becomes 128 by 64.
    icon->setPixmap(QPixmap::fromImage(
        options.applicationIcon->scaled(iconSide, iconSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    icon->setAlignment(Qt::AlignHCenter);
    icon->setAccessibleName(qt(options.name) + QStringLiteral(" icon"));
    stack->addWidget(icon);
  }
  auto* name = centredLabel(qt(options.name), qtFont(TextStyle::title3, FontWeight::bold), dialog);
  name->setObjectName(QStringLiteral("name"));
  // The dialog takes its size from its contents, so a short name alone would make it very narrow.
  name->setMinimumWidth(240);
  stack->addWidget(name);
  if (!options.version.empty()) stack->addWidget(centredLabel(qt(options.version), qtFont(TextStyle::small), dialog));
  if (!options.copyright.empty()) {
    auto* copyright = centredLabel(qt(options.copyright), qtFont(TextStyle::small), dialog);
    copyright->setForegroundRole(QPalette::PlaceholderText);
    stack->addWidget(copyright);
  }
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  row->addWidget(ok);
  row->addStretch(1);
  stack->addSpacing(8);
  stack->addLayout(row);
  // Keeps the dialog at its size hint, so the user cannot resize it.
  stack->setSizeConstraint(QLayout::SetFixedSize);
  return dialog;
}

QDialog* show(QWidget* parent) {
  auto* dialog = makeDialog(options(), parent);
  // The returned pointer is valid only until the dialog closes. open() does not wait for that, so
  // callers must not keep the pointer unguarded.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

}  // namespace letterwise::AboutPanel
