/*
 * Makes the rows, texts, buttons and status signs of a settings pane out of plain Qt widgets. A
 * form is one fixed-width view whose vertical layout holds the label and control grid first, then
 * the full-width rows in the order they are added. Status and lock signs bake their colour into a
 * pixmap, so they draw it again when the palette changes. The highlight ring is an overlay placed
 * once over a control; its fade animation also ends its life.
 */
#include "LetterwiseKit/Settings/SettingsForm.hpp"

#include <QEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <cmath>

#include "LetterwiseKit/Platform/QtText.hpp"
#include "LetterwiseKit/Platform/SymbolIcon.hpp"
#include "LetterwiseKit/Platform/TextColors.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"
#include "LetterwiseKit/Settings/SettingsGeometry.hpp"

namespace letterwise {

namespace {

// Symbols are drawn at a whole pixel size, so the point size is rounded, not cut.
int pixels(TextStyle style) { return static_cast<int>(std::lround(pointSize(style))); }

// How far down a label moves so that it reads on the first text line of a control of that
// height: centred on a one-line control, at the top of a text.
int firstLineOffset(const QWidget* first, const QLabel* label) {
  // A group of views reads on the line of its first view.
  while (first && !qobject_cast<const QLabel*>(first) && first->layout() && first->layout()->count() > 0 &&
         first->layout()->itemAt(0)->widget() && first->layout()->contentsMargins().top() == 0)
    first = first->layout()->itemAt(0)->widget();
  // A row without views, or one that starts with a text, needs no shift: label and text both begin
  // at the top.
  if (!first || qobject_cast<const QLabel*>(first)) return 0;
  const int controlHeight = first->sizeHint().height();
  const int labelHeight = label->sizeHint().height();
  // Half the height difference centres the label: a control 24 high and a label 16 high give 4. A
  // control lower than its label would give a negative shift, hence the floor of 0.
  return std::max(0, (controlHeight - labelHeight) / 2);
}

// True for wrapping texts and for size policies that carry the expand flag, such as Expanding. A
// Preferred widget may grow but lacks that flag, so it keeps its natural width.
bool fillsWidth(const QWidget* view) {
  auto* text = qobject_cast<const QLabel*>(view);
  return (text && text->wordWrap()) || (view->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag);
}

QPushButton* linkButton(std::string_view title) {
  auto* button = new QPushButton(qtText(title));
  button->setFlat(true);
  button->setFont(qtFont(TextStyle::small));
  button->setCursor(Qt::PointingHandCursor);
  // Without border and padding the title starts exactly at the left edge of its column, in line
  // with the texts above it.
  button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
  QPalette palette = button->palette();
  palette.setColor(QPalette::ButtonText, qtColor(ColorToken::link, &palette));
  button->setPalette(palette);
  button->setAccessibleName(qtText(title));
  return button;
}

void connectAction(QPushButton* button, std::function<void()> action) {
  // An empty function is not connected, as calling it would throw. With the button as context, the
  // connection ends with the button.
  if (action) QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] { action(); });
}

}  // namespace

// Changes visibility only. The window follows the new height once the pane calls contentChanged().
void SettingsRow::setVisible(bool visible) const {
  if (label) label->setVisible(visible);
  if (content) content->setVisible(visible);
}

SettingsForm::SettingsForm() : view_(new QWidget), stack_(new QVBoxLayout(view_)), grid_(new QGridLayout) {
  grid_->setHorizontalSpacing(8);
  grid_->setVerticalSpacing(18);
  // A minimum, not a fixed width: a longer label widens the column and narrows the controls.
  grid_->setColumnMinimumWidth(0, labelColumnWidth);
  grid_->setColumnStretch(1, 1);
  grid_->setContentsMargins(0, 0, 0, 0);
  stack_->setSpacing(18);
  // The side margins leave 600 - 60 = 540 for content. After the label column and its gap, column
  // 1 gets 540 - 150 - 8 = 382.
  stack_->setContentsMargins(30, 22, 30, 22);
  stack_->setAlignment(Qt::AlignTop);
  stack_->addLayout(grid_);
  view_->setFixedWidth(width);
}

// The view must still exist here, because its parent is asked for. Once it has a parent, that
// parent deletes it, and deleting it here too would free it twice.
SettingsForm::~SettingsForm() {
  // A view that no window took is the form's to delete.
  if (view_ && !view_->parent()) delete view_;
}

SettingsRow SettingsForm::addRow(std::optional<std::string> label, const std::vector<QWidget*>& views) {
  SettingsRow row;
  // The row count is the next free index. On a fresh grid it is already 1, so the first row is
  // corrected to 0; after that row it is 1 again, but column 1 is filled and 1 stands.
  row.index = grid_->rowCount();
  // A fresh grid reports one empty row.
  if (row.index == 1 && !grid_->itemAtPosition(0, 0) && !grid_->itemAtPosition(0, 1)) row.index = 0;

  // One wrapper around all the views lets the row be hidden or shown with a single call.
  row.content = new QWidget;
  auto* column = new QVBoxLayout(row.content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  column->setAlignment(Qt::AlignTop);
  // Wrapping texts, and views that ask to expand, take the column's width (up to their own
  // maximum); controls keep their size.
  for (QWidget* view : views) column->addWidget(view, 0, fillsWidth(view) ? Qt::Alignment() : Qt::AlignLeft);
  grid_->addWidget(row.content, row.index, 1, Qt::AlignTop);

  if (label) {
    row.label = new QLabel(qtText(*label));
    row.label->setFont(qtFont(TextStyle::body));
    row.label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The label's font has to be set before this, since its height decides the offset. The offset
    // becomes a top margin, which pushes the text down inside a label still aligned to the top of
    // the row.
    row.label->setContentsMargins(0, firstLineOffset(views.empty() ? nullptr : views.front(), row.label), 0, 0);
    grid_->addWidget(row.label, row.index, 0, Qt::AlignRight | Qt::AlignTop);
  }
  return row;
}

void SettingsForm::addResetRow(const std::vector<QWidget*>& views) {
  auto* separator = new QFrame;
  separator->setFrameShape(QFrame::HLine);
  separator->setFrameShadow(QFrame::Sunken);
  separator->setFixedWidth(width - 60);
  stack_->addWidget(separator, 0, Qt::AlignLeft);

  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  // Views that fill get all the spare width through stretch 1. When there are none, the spacer
  // added after the loop takes it and the views stay together on the left.
  for (QWidget* view : views) line->addWidget(view, fillsWidth(view) ? 1 : 0, Qt::AlignVCenter);
  line->addStretch(0);
  stack_->addWidget(row);
}

QLabel* SettingsForm::help(std::string_view text) {
  auto* label = new QLabel(qtText(text));
  label->setWordWrap(true);
  // Plain text keeps characters such as "<" from being read as markup.
  label->setTextFormat(Qt::PlainText);
  label->setFont(qtFont(TextStyle::small));
  // A palette role instead of a fixed colour, so the text follows a change of appearance without
  // being repainted by hand.
  label->setForegroundRole(QPalette::PlaceholderText);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  label->setMaximumWidth(400);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

QPushButton* SettingsForm::link(std::string_view title, std::function<void()> action) {
  auto* button = linkButton(title);
  connectAction(button, std::move(action));
  return button;
}

QPushButton* SettingsForm::button(std::string_view title, std::function<void()> action) {
  auto* button = new QPushButton(qtText(title));
  button->setFont(qtFont(TextStyle::body));
  connectAction(button, std::move(action));
  return button;
}

QColor systemGreen(const QPalette& palette) {
  return appearanceOf(&palette) == Appearance::dark ? QColor(48, 209, 88) : QColor(52, 199, 89);
}

StatusView::StatusView(std::string_view text, Tone tone, QWidget* parent) : QWidget(parent) {
  icon_ = new QLabel(this);
  label_ = new QLabel(this);
  label_->setFont(qtFont(TextStyle::body));
  label_->setTextFormat(Qt::PlainText);
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(5);
  line->addWidget(icon_, 0, Qt::AlignVCenter);
  line->addWidget(label_, 0, Qt::AlignVCenter);
  // Fixed sideways, so that fillsWidth() is false for it and a form row leaves it at its natural
  // width on the left.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  set(text, tone);
}

std::string_view StatusView::symbol(Tone tone) {
  switch (tone) {
    case Tone::good:
      return "checkmark.circle.fill";
    case Tone::neutral:
      // Filled, as the others are: a hollow ring reads as a radio button to be clicked.
      return "circle.fill";
    case Tone::off:
      return "minus.circle.fill";
  }
  return {};
}

// The tone is stored before paintIcon(), which reads it. The accessible name is set along with the
// label so that the two stay equal.
void StatusView::set(std::string_view text, Tone tone) {
  tone_ = tone;
  label_->setText(qtText(text));
  setAccessibleName(qtText(text));
  paintIcon();
}

QString StatusView::text() const { return label_->text(); }

// Neutral and off share the grey tint and differ in their symbol alone; only good is green.
void StatusView::paintIcon() {
  const QPalette current = palette();
  const QColor tint = tone_ == Tone::good ? systemGreen(current) : qtColor(ColorToken::secondaryLabel, &current);
  icon_->setPixmap(tintedSymbol(symbol(tone_), pixels(TextStyle::body), tint, devicePixelRatioF()));
}

void StatusView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) paintIcon();
  QWidget::changeEvent(event);
}

ManagedLockView::ManagedLockView(QWidget* parent) : QWidget(parent) {
  icon_ = new QLabel(this);
  auto* label = SettingsForm::help(text);
  // help() turns wrapping on; this text has to stay on one line beside the lock.
  label->setWordWrap(false);
  label->setParent(this);
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(4);
  line->addWidget(icon_, 0, Qt::AlignVCenter);
  line->addWidget(label, 0, Qt::AlignVCenter);
  line->addStretch(1);
  setAccessibleName(qtText(text));
  paintIcon();
}

void ManagedLockView::paintIcon() {
  const QPalette current = palette();
  icon_->setPixmap(tintedSymbol("lock.fill", pixels(TextStyle::small), qtColor(ColorToken::secondaryLabel, &current),
                                devicePixelRatioF()));
}

void ManagedLockView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::PaletteChange) paintIcon();
  QWidget::changeEvent(event);
}

HighlightRing::HighlightRing(QWidget* parent) : QWidget(parent) {
  setObjectName(QString::fromUtf8(objectName.data(), static_cast<qsizetype>(objectName.size())));
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
}

// Needs `control` to be laid out already: its place is read once, and the ring does not follow
// later moves.
HighlightRing* HighlightRing::show(QWidget* control, QWidget* container) {
  const QPoint topLeft = control->mapTo(container, QPoint(0, 0));
  const auto ring = highlightRingRect({static_cast<double>(topLeft.x()), static_cast<double>(topLeft.y()),
                                       static_cast<double>(control->width()), static_cast<double>(control->height())});
  auto* view = new HighlightRing(container);
  view->setGeometry(static_cast<int>(ring.x), static_cast<int>(ring.y), static_cast<int>(ring.width),
                    static_cast<int>(ring.height));
  view->raise();
  // Qualified because the static show() of this class hides the inherited one.
  view->QWidget::show();

  auto* effect = new QGraphicsOpacityEffect(view);
  effect->setOpacity(1);
  view->setGraphicsEffect(effect);
  // Effect and animation both belong to the ring, so they go with it, even if the container is
  // deleted during the fade.
  auto* fade = new QPropertyAnimation(effect, "opacity", view);
  fade->setDuration(static_cast<int>(seconds * 1000));
  fade->setStartValue(1.0);
  fade->setEndValue(0.0);
  // The fade starts slowly: after 800 of the 1600 ms the opacity is still 1 - 0.5 * 0.5 = 0.75.
  fade->setEasingCurve(QEasingCurve::InQuad);
  QObject::connect(fade, &QPropertyAnimation::finished, view, &QObject::deleteLater);
  fade->start();
  return view;
}

void HighlightRing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QPalette current = palette();
  QPen pen(qtColor(ColorToken::accent, &current), 3);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  // A pen 3 wide reaches 1.5 to each side of its path, so the path is inset by 1.5 to keep the
  // stroke inside the widget.
  painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 6, 6);
}

}  // namespace letterwise
