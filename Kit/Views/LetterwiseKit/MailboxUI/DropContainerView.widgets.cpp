/*
 * Follows a file drag from entry to drop with a single flag. Entering reads the carried files and
 * sets the flag, moving answers from it, and leaving or dropping clears it; painting draws the
 * outline while it is set.
 */
#include "LetterwiseKit/MailboxUI/DropContainerView.hpp"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace letterwise {

DropContainerView::DropContainerView(QWidget* parent) : QWidget(parent) { setAcceptDrops(true); }

std::vector<std::filesystem::path> DropContainerView::urls(const QMimeData* data) {
  std::vector<std::filesystem::path> files;
  // Missing data or data without URLs gives an empty list, which callers treat as nothing to
  // accept.
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) files.emplace_back(url.toLocalFile().toStdString());
  return files;
}

void DropContainerView::setTargeted(bool targeted) {
  const bool changed = targeted != isTargeted_;
  // Stored before the callback, so an owner that asks isTargeted() from there gets the new value.
  isTargeted_ = targeted;
  update();
  if (changed && onTargetChange) onTargetChange(targeted);
}

void DropContainerView::dragEnterEvent(QDragEnterEvent* event) {
  setTargeted(!urls(event->mimeData()).empty());
  // Answers the enter event by the same rule as a move, so the flag must be set first.
  DropContainerView::dragMoveEvent(event);
}

void DropContainerView::dragMoveEvent(QDragMoveEvent* event) {
  if (isTargeted_) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void DropContainerView::dragLeaveEvent(QDragLeaveEvent* event) {
  setTargeted(false);
  event->accept();
}

void DropContainerView::dropEvent(QDropEvent* event) {
  // Cleared before onDrop, so the owner starts its work with the drag already over.
  setTargeted(false);
  const auto files = urls(event->mimeData());
  if (files.empty()) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  if (onDrop) onDrop(files);
}

void DropContainerView::paintEvent(QPaintEvent*) {
  if (!isTargeted_ || !drawsOutline) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor stroke = palette().color(QPalette::Highlight);
  stroke.setAlphaF(0.6f);
  QPainterPath outline;
  // The pen straddles the path: 3 in, with half of its width of 3 outside, leaves 1.5 clear at the
  // edge.
  outline.addRoundedRect(QRectF(rect()).adjusted(outlineInset, outlineInset, -outlineInset, -outlineInset),
                         outlineRadius, outlineRadius);
  painter.setPen(QPen(stroke, outlineWidth));
  painter.drawPath(outline);
}

}  // namespace letterwise
