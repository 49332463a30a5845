/*
 * Shows styled text read-only in a QTextEdit and turns mouse input into section toggles, card
 * toggles and link clicks. An event's point goes through characterIndex(), which finds the
 * character under it, and the attributes at that character decide what was hit. A left press on a
 * hit stays out of QTextEdit and starts no selection; other presses select text as usual. A
 * pressed link waits in pressedLink_ until the release, and without linkActions links do not react
 * at all.
 */
#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "LetterwiseKit/Render/InspectorTextView.hpp"

namespace letterwise {

namespace {

constexpr double hitSlack = 4;

}  // namespace

InspectorTextView::InspectorTextView(QWidget* parent) : QTextEdit(parent), adapter_(*document()) {
  setReadOnly(true);
  // setReadOnly() replaces the interaction flags with its own, so selection by keyboard has to be
  // turned on after it.
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  setAcceptRichText(false);
  setUndoRedoEnabled(false);
  setTabChangesFocus(true);
  // Read-only text shows no insertion point, though the keyboard can still select.
  setCursorWidth(0);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  // Without tracking, moves arrive only while a button is down, and the hand cursor would not
  // appear on hovering.
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::IBeamCursor);
}

void InspectorTextView::paintEvent(QPaintEvent* event) {
  // Qt cannot cut a line that must not wrap (a rule) at the text's width, so it would run on
  // into the right inset; nothing else reaches past the text's width, so painting stops there.
  const int right = viewport()->width() - static_cast<int>(std::ceil(adapter_.insets().right));
  // A viewport 400 wide with a right inset of 17.5 paints x 0 to 381: the inset is rounded up to
  // 18, so no part of it is painted.
  const QRect column(0, event->rect().top(), std::max(right, 0), event->rect().height());
  QPaintEvent clipped(event->rect().intersected(column));
  QTextEdit::paintEvent(&clipped);
}

void InspectorTextView::setStyledText(StyledText text) {
  const QPalette colors = palette();
  adapter_.setText(std::move(text), &colors);
}

std::optional<std::size_t> InspectorTextView::characterIndex(QPoint at) const {
  QTextDocument* doc = document();
  if (adapter_.text().empty() || doc->isEmpty()) return std::nullopt;
  const QPointF point(at.x() + horizontalScrollBar()->value(), at.y() + verticalScrollBar()->value());
  QAbstractTextDocumentLayout* layout = doc->documentLayout();
  // A fuzzy hit gives the nearest position even for a point in a margin or past a line's end. It
  // serves only to find the line; the check against the line's glyph rectangle below turns such
  // points away.
  const int hit = layout->hitTest(point, Qt::FuzzyHit);
  if (hit < 0) return std::nullopt;
  const QTextBlock block = doc->findBlock(hit);
  if (!block.isValid() || !block.layout()) return std::nullopt;
  const QTextLayout* blockLayout = block.layout();
  const QTextLine line = blockLayout->lineForTextPosition(hit - block.position());
  if (!line.isValid()) return std::nullopt;
  // Block layouts sit in their frame's coordinates; the bounding rectangle carries the frames'
  // offsets into the document's.
  const QPointF origin = layout->blockBoundingRect(block).topLeft();
  const QRectF glyphs = line.naturalTextRect().translated(origin).adjusted(-hitSlack, 0, hitSlack, 0);
  if (!glyphs.contains(point)) return std::nullopt;
  // The hit may be the gap after a character when the point is on its right half;
  // CursorOnCharacter gives the character that the point is on.
  const int inBlock = line.xToCursor(point.x() - origin.x(), QTextLine::CursorOnCharacter);
  const auto index = adapter_.textIndex(block.position() + inBlock);
  if (!index || *index >= adapter_.text().length()) return std::nullopt;
  return index;
}

std::optional<InspectorSection> InspectorTextView::section(QPoint at) const {
  const auto index = characterIndex(at);
  if (!index) return std::nullopt;
  const auto* value = adapter_.text().get<std::string>(InspectorKey::toggle, *index);
  return value ? fromString<InspectorSection>(*value) : std::nullopt;
}

bool InspectorTextView::isOnCardToggle(QPoint at) const {
  const auto index = characterIndex(at);
  return index && adapter_.text().attribute(InspectorKey::cardToggle, *index) != nullptr;
}

std::optional<LinkClick> InspectorTextView::link(QPoint at) const {
  if (!linkActions) return std::nullopt;
  const auto index = characterIndex(at);
  return index ? LinkClick::at(adapter_.text(), *index) : std::nullopt;
}

// Returns true when the press was used up, even if no handler is set. A toggle handler may replace
// the whole text, after which the point means something else, so each hit returns at once and the
// caller must not pass the press on to QTextEdit.
bool InspectorTextView::pressed(QPoint at) {
  if (auto hit = section(at)) {
    if (onToggle) onToggle(*hit);
    return true;
  }
  if (isOnCardToggle(at)) {
    if (onToggleCard) onToggleCard();
    return true;
  }
  if (auto click = link(at)) {
    pressedLink_ = std::move(click);
    return true;
  }
  return false;
}

void InspectorTextView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && pressed(event->position().toPoint())) return;
  QTextEdit::mousePressEvent(event);
}

void InspectorTextView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click is a press like the first.
  if (event->button() == Qt::LeftButton && pressed(event->position().toPoint())) return;
  QTextEdit::mouseDoubleClickEvent(event);
}

void InspectorTextView::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressedLink_) {
    QTextEdit::mouseReleaseEvent(event);
    return;
  }
  const LinkClick press = std::move(*pressedLink_);
  // Moving the link out leaves the optional engaged; without the reset the next release would be
  // taken for this link's too.
  pressedLink_.reset();
  // Only a release over the same link opens it.
  if (link(event->position().toPoint()) == press && linkActions && linkActions->open) linkActions->open(press);
}

void InspectorTextView::mouseMoveEvent(QMouseEvent* event) {
  const auto index = characterIndex(event->position().toPoint());
  const bool hand = index && adapter_.text().get<Cursor>(TextKey::cursor, *index);
  viewport()->setCursor(hand ? Qt::PointingHandCursor : Qt::IBeamCursor);
  // While a link is held down, moves are kept from QTextEdit so that dragging selects nothing.
  if (!pressedLink_) QTextEdit::mouseMoveEvent(event);
}

std::unique_ptr<QMenu> InspectorTextView::menuAt(QPoint at) {
  const auto click = link(at);
  if (!click) return std::unique_ptr<QMenu>(createStandardContextMenu(at));
  auto menu = std::make_unique<QMenu>(this);
  // A link was found, so linkActions is set: link() finds none without it.
  const LinkActions actions = *linkActions;
  if (actions.canOpen && actions.canOpen()) {
    const QString title =
        click->target.isMail() ? QStringLiteral("Open Link in Mail App…") : QStringLiteral("Open Link in Browser…");
    // The click is copied into the action because the local one is gone before the menu runs.
    // linkActions is read again when the action fires, as it may have changed by then.
    menu->addAction(title, this, [this, click = *click] {
      if (linkActions && linkActions->open) linkActions->open(click);
    });
  }
  menu->addAction(QStringLiteral("Copy Link Address"), this, [this, click = *click] {
    if (linkActions && linkActions->copy) linkActions->copy(click);
  });
  return menu;
}

void InspectorTextView::contextMenuEvent(QContextMenuEvent* event) {
  if (!link(event->pos())) {
    QTextEdit::contextMenuEvent(event);
    return;
  }
  auto menu = menuAt(event->pos());
  menu->exec(event->globalPos());
}

// setStyledText() resolves colours against the palette of that moment, so a new palette needs the
// text already shown to be coloured again.
void InspectorTextView::changeEvent(QEvent* event) {
  QTextEdit::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) {
    const QPalette colors = palette();
    adapter_.recolor(&colors);
  }
}

}  // namespace letterwise
