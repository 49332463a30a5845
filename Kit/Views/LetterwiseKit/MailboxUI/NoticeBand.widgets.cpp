/*
 * Makes the label for notices, owned by the parent it is given; the caller sets its text.
 */
#include "LetterwiseKit/MailboxUI/NoticeBand.hpp"

#include <QLabel>

#include "LetterwiseKit/Platform/TextStyle.hpp"

namespace letterwise {

QLabel* makeNoticeBand(QWidget* parent) {
  auto* band = new QLabel(parent);
  // Markup in a notice is shown as typed, never interpreted.
  band->setTextFormat(Qt::PlainText);
  band->setWordWrap(true);
  band->setFont(qtFont(TextStyle::small));
  band->setAutoFillBackground(true);
  QPalette palette = band->palette();
  // Alpha 46 of 255 is about 18 percent, so the ground only tints what lies behind.
  palette.setColor(QPalette::Window, QColor(255, 204, 0, 46));
  band->setPalette(palette);
  band->setAccessibleName(QStringLiteral("Notices"));
  return band;
}

}  // namespace letterwise
