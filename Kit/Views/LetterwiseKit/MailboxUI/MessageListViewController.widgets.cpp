/*
 * Shows the model's visible messages as a list with a header, notices and an empty-list text, and
 * paints each row by hand. The Qt item model keeps no rows of its own: it reads the count from the
 * mailbox model, and the delegate asks the pane's content() for a fresh record at each paint. So a
 * change in the visible rows has to be followed by reload(), or the view works with stale
 * positions. Selections made by code run under reloading_, which keeps them from reaching
 * onSelect. Scrolling and resizing lead to requestPreviews, except that a fast live scroll
 * withdraws the wish until it slows or ends.
 */
#include "LetterwiseKit/MailboxUI/MessageListViewController.hpp"

#include <QActionGroup>
#include <QFrame>
#include <QGridLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "LetterwiseKit/MailboxUI/NoticeBand.hpp"
#include "LetterwiseKit/Platform/SymbolIcon.hpp"
#include "LetterwiseKit/Platform/TextColors.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"

namespace letterwise {

namespace {

using RowColor = MessageRowView::Color;

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The newline goes in only once there is text before it, so {"a", "b"} gives two lines while {"",
// "b"} gives just "b".
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

// The colour is worked out once, from the palette the widget has at this moment, and stored in the
// widget's own palette.
void setTextColor(QWidget* widget, ColorToken token) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, qtColor(token, &palette));
  widget->setPalette(palette);
}

// Calls back on the events of one object that a pane wants to hear of.
class EventHook : public QObject {
 public:
  // The hook is a child of the object it watches, so it needs no owner and is deleted along with
  // it.
  EventHook(QObject* watched, QEvent::Type type, std::function<void()> action)
      : QObject(watched), type_(type), action_(std::move(action)) {
    watched->installEventFilter(this);
  }

 protected:
  // Returning false lets the event go on to the watched object; the action runs before that object
  // handles it.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) action_();
    return false;
  }

 private:
  QEvent::Type type_;
  std::function<void()> action_;
};

// A row's symbol in its tint, drawn once per symbol, size, colour and pixel ratio: a screen
// of rows would otherwise draw the same few pictures again at every paint.
QPixmap rowSymbol(std::string_view symbol, int size, const QColor& tint, double ratio) {
  static QHash<QString, QPixmap> drawn;
  // Everything that changes the picture is in the key, so a switch to dark colours or to a screen
  // with another pixel ratio makes a new entry instead of reusing a wrong one. Size 12 in
  // QColor(255, 159, 10) at ratio 2 ends in "/12/ffff9f0a/2".
  const QString key = QString::fromUtf8(symbol.data(), static_cast<qsizetype>(symbol.size())) + '/' +
                      QString::number(size) + '/' + QString::number(tint.rgba(), 16) + '/' + QString::number(ratio);
  if (auto found = drawn.constFind(key); found != drawn.constEnd()) return *found;
  QPixmap pixmap = tintedSymbol(symbol, size, tint, ratio);
  drawn.insert(key, pixmap);
  return pixmap;
}

// The highlights of a line that lie in the first `kept` code units of what is drawn.
QList<QTextLayout::FormatRange> highlightFormats(const std::vector<MailboxSearch::Range>& ranges, qsizetype kept) {
  QList<QTextLayout::FormatRange> formats;
  for (const MailboxSearch::Range& range : ranges) {
    const qsizetype start = range.location;
    const qsizetype end = std::min<qsizetype>(range.location + range.length, kept);
    if (start >= end) break;
    QTextLayout::FormatRange format;
    format.start = static_cast<int>(start);
    format.length = static_cast<int>(end - start);
    format.format.setBackground(MessageRowDelegate::color(RowColor::findHighlight, QPalette()));
    format.format.setForeground(MessageRowDelegate::color(RowColor::highlightText, QPalette()));
    formats.append(format);
  }
  return formats;
}

// One line cut at its tail, its top left at `origin`.
void drawLine(QPainter& painter, const QFont& font, const QColor& color, const MessageRowView::Line& line,
              QPointF origin, double width) {
  if (line.text.empty() || width <= 0) return;
  const QString text = qt(line.text);
  const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
  painter.setPen(color);
  painter.setFont(font);
  // Plain text takes the short way; a text layout is needed just for the highlight backgrounds.
  if (line.highlights.empty()) {
    painter.drawText(QRectF(origin, QSizeF(width, QFontMetricsF(font).height() + 1)), Qt::AlignLeft | Qt::AlignTop,
                     shown);
    return;
  }
  QTextLayout layout(shown, font);
  // A shortened text ends in the one-unit ellipsis, which is left out of the highlighted part.
  // Cutting at the tail leaves the earlier offsets as they were, so the ranges still fit.
  layout.setFormats(highlightFormats(line.highlights, shown == text ? shown.size() : shown.size() - 1));
  layout.beginLayout();
  QTextLine textLine = layout.createLine();
  // One line is created, so text that wrapped would be lost. The spare unit allows for rounding
  // between the font metrics and the layout.
  textLine.setLineWidth(width + 1);
  layout.endLayout();
  layout.draw(&painter, origin);
}

// At most two lines wrapped at word boundaries, the second cut at its tail.
void drawPreview(QPainter& painter, const QFont& font, const QColor& color, const MessageRowView::Line& line,
                 QPointF origin, double width, double lineHeight) {
  if (line.text.empty() || width <= 0) return;
  QString text = qt(line.text);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  qsizetype kept = text.size();
  {
    QTextLayout probe(text, font);
    probe.setTextOption(option);
    probe.beginLayout();
    QTextLine first = probe.createLine();
    first.setLineWidth(width);
    QTextLine second = probe.createLine();
    if (second.isValid()) {
      second.setLineWidth(width);
      const int secondStart = second.textStart();
      if (secondStart + second.textLength() < text.size()) {
        const QString tail = QFontMetricsF(font).elidedText(text.mid(secondStart), Qt::ElideRight, width);
        text = text.left(secondStart) + tail;
        kept = text.size() - 1;
      }
    }
    probe.endLayout();
  }
  QTextLayout layout(text, font);
  layout.setTextOption(option);
  layout.setFormats(highlightFormats(line.highlights, kept));
  layout.beginLayout();
  for (int i = 0; i < 2; ++i) {
    QTextLine textLine = layout.createLine();
    if (!textLine.isValid()) break;
    textLine.setLineWidth(width);
    // Lines are placed by the caller's line height, not the layout's own, so the preview fills
    // exactly the height the row reserves for it.
    textLine.setPosition(QPointF(0, i * lineHeight));
  }
  layout.endLayout();
  painter.setPen(color);
  for (int i = 0; i < std::min(layout.lineCount(), 2); ++i) layout.lineAt(i).draw(&painter, origin);
}

}  // namespace

// ---- TailLabel ----

TailLabel::TailLabel(ColorToken color, QWidget* parent) : QWidget(parent), color_(color) {
  setAttribute(Qt::WA_TranslucentBackground);
  // Ignoring the width hint lets a long title shrink with the pane and be cut, instead of forcing
  // the pane wider.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void TailLabel::setText(const std::string& text) {
  text_ = qt(text);
  setAccessibleName(text_);
  updateGeometry();
  update();
}

QString TailLabel::shownText() const { return fontMetrics().elidedText(text_, Qt::ElideRight, std::max(width(), 0)); }

QSize TailLabel::sizeHint() const { return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()}; }
QSize TailLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

void TailLabel::paintEvent(QPaintEvent*) {
  if (width() <= 0) return;
  QPainter painter(this);
  painter.setPen(qtColor(color_, &palette()));
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

// ---- ListHeaderView ----

ListHeaderView::ListHeaderView(QWidget* parent) : QWidget(parent) {
  title_ = new TailLabel(ColorToken::label, this);
  title_->setFont(qtFont(TextStyle::title3, FontWeight::semibold));
  subtitle_ = new TailLabel(ColorToken::secondaryLabel, this);
  subtitle_->setFont(qtFont(TextStyle::callout));

  sort_ = new QToolButton(this);
  sort_->setText("Sort");
  sort_->setIcon(symbolIcon("arrow.up.arrow.down.circle", qtColor(ColorToken::label, &palette())));
  sort_->setToolButtonStyle(Qt::ToolButtonIconOnly);
  sort_->setAutoRaise(true);
  sort_->setPopupMode(QToolButton::InstantPopup);
  sort_->setToolTip("Sort messages");
  sort_->setAccessibleName("Sort messages");
  sort_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  menu_ = new QMenu(sort_);
  // The heading is neither checkable nor in the group, which is how configure() tells it from the
  // sort keys.
  QAction* heading = menu_->addAction("Sort By");
  heading->setEnabled(false);
  auto* group = new QActionGroup(menu_);
  group->setExclusive(true);
  for (MailboxModel::SortKey key :
       {MailboxModel::SortKey::date, MailboxModel::SortKey::sender, MailboxModel::SortKey::subject}) {
    const QString raw = qt(std::string(toString(key)));
    QAction* action = menu_->addAction(raw);
    action->setCheckable(true);
    // The raw key name is stored as data as well as shown; sortAction and sortChosen both go by
    // the data.
    action->setData(raw);
    group->addAction(action);
  }
  // The menu reports just items the user triggers. The setChecked calls in configure() do not come
  // through here, so showing the model's sort key does not set it again.
  QObject::connect(menu_, &QMenu::triggered, this, [this](QAction* action) { sortChosen(action); });
  sort_->setMenu(menu_);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  texts->setContentsMargins(0, 0, 0, 0);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  auto* row = new QHBoxLayout;
  row->setContentsMargins(14, 8, 14, 8);
  row->addLayout(texts, 1);
  row->addWidget(sort_, 0, Qt::AlignVCenter);
  auto* separator = new QFrame(this);
  separator->setFrameShape(QFrame::HLine);
  separator->setFrameShadow(QFrame::Plain);
  separator->setFixedHeight(1);
  setTextColor(separator, ColorToken::separator);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addLayout(row);
  column->addWidget(separator);
}

QAction* ListHeaderView::sortAction(MailboxModel::SortKey key) const {
  const QString raw = qt(std::string(toString(key)));
  for (QAction* action : menu_->actions())
    if (action->data().toString() == raw) return action;
  return nullptr;
}

void ListHeaderView::configure(const std::string& title, const std::string& subtitle, MailboxModel::SortKey sort) {
  title_->setText(title);
  subtitle_->setText(subtitle);
  for (QAction* action : menu_->actions())
    if (action->isCheckable()) action->setChecked(action == sortAction(sort));
  setAccessibleName(qt(title + ", " + subtitle));
}

// Data that does not parse as a sort key is dropped, and so is a choice made while no onSort is
// set.
void ListHeaderView::sortChosen(QAction* action) {
  if (!action) return;
  auto key = fromString<MailboxModel::SortKey>(action->data().toString().toStdString());
  if (key && onSort) onSort(*key);
}

// ---- MessageRowDelegate ----

MessageRowDelegate::MessageRowDelegate(Content content, QObject* parent)
    : QStyledItemDelegate(parent), content_(std::move(content)) {}

// Maps a record's colour role to a real colour. Red and orange have a lighter or darker variant by
// appearance, and the selected-text roles use the palette's active group.
QColor MessageRowDelegate::color(RowColor color, const QPalette& palette) {
  switch (color) {
    case RowColor::label:
      return qtColor(ColorToken::label, &palette);
    case RowColor::secondaryLabel:
      return qtColor(ColorToken::secondaryLabel, &palette);
    case RowColor::selectedText:
      return palette.color(QPalette::Active, QPalette::HighlightedText);
    case RowColor::selectedTextSecondary: {
      QColor faded = palette.color(QPalette::Active, QPalette::HighlightedText);
      faded.setAlphaF(0.8f);
      return faded;
    }
    case RowColor::red:
      return appearanceOf(&palette) == Appearance::dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    case RowColor::orange:
      return appearanceOf(&palette) == Appearance::dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
    // The highlight pair is fixed, black on yellow in light and dark alike, which is why
    // highlightFormats can pass a default palette.
    case RowColor::findHighlight:
      return QColor(255, 255, 0);
    case RowColor::highlightText:
      return QColor(0, 0, 0);
  }
  return qtColor(ColorToken::label, &palette);
}

// The height is the three text blocks, a gap between each two of them and padding above and below,
// rounded up. With padding 6, gap 2 and heights 16, 15 and 28 it is 4 + 28 + 12 + 16 + 15 = 75. No
// row content goes into it, as the list's uniform item sizes require. The width of 300 is used
// when the option has none yet.
QSize MessageRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  const Measures& m = measures();
  const int height = static_cast<int>(std::ceil(2 * metrics.lineGap + m.previewHeight + 2 * metrics.verticalPadding +
                                                m.senderHeight + m.subjectHeight));
  return {option.rect.width() > 0 ? option.rect.width() : 300, height};
}

// metrics is a public field that can be assigned directly, so the cache compares the stored copy
// with it on each call rather than relying on being told. The returned reference is overwritten
// when the metrics change, so do not keep it across such a change.
const MessageRowDelegate::Measures& MessageRowDelegate::measures() const {
  if (measures_ && measures_->metrics == metrics) return *measures_;
  Measures m;
  m.metrics = metrics;
  m.sender = metrics.senderFont();
  m.subject = metrics.subjectFont();
  m.callout = metrics.calloutFont();
  m.senderHeight = metrics.senderHeight();
  m.subjectHeight = metrics.subjectHeight();
  m.previewHeight = metrics.previewHeight();
  m.senderAscent = QFontMetricsF(m.sender).ascent();
  m.calloutAscent = QFontMetricsF(m.callout).ascent();
  measures_ = std::move(m);
  return *measures_;
}

// Places the icons from the right edge inwards, and serves both paintRow and helpEvent so that the
// tool tip's area matches the drawn icon. QRect::right() is one less than the true edge, hence the
// + 1. For a rect at 0 of width 300, a date 40 wide and a slot of 16, the inner edge is 286, the
// attachment starts at 226 and the finding slot at 208.
MessageRowDelegate::Spots MessageRowDelegate::iconSpots(const QRect& rect, const MessageRowView& row) const {
  const Measures& m = measures();
  const int slot = metrics.iconSlotWidth();
  const int right = rect.right() + 1 - 14;
  const int dateWidth = row.date.text.empty()
                            ? 0
                            : static_cast<int>(std::ceil(QFontMetricsF(m.callout).horizontalAdvance(qt(row.date.text))));
  const int top = rect.top() + static_cast<int>(std::lround(metrics.verticalPadding));
  const int y = top + (m.senderHeight - slot) / 2;
  Spots spots;
  spots.attachment = QRect(right - dateWidth - 4 - slot, y, slot, slot);
  spots.finding = QRect(spots.attachment.left() - 2 - slot, y, slot, slot);
  return spots;
}

// Both icon slots are reserved whether or not an icon shows, so the sender's room depends on the
// date's width but not on the icons. With the finding slot at 208, the sender gets 208 - 6 - 14 =
// 188.
void MessageRowDelegate::paintRow(QPainter& painter, const QRect& rect, const QPalette& palette,
                                  const MessageRowView& row) const {
  const double left = rect.left() + 14;
  const double right = rect.right() + 1 - 14;
  const double top = rect.top() + metrics.verticalPadding;
  const Measures& m = measures();
  const QFont& senderFont = m.sender;
  const QFont& subjectFont = m.subject;
  const QFont& calloutFont = m.callout;
  const Spots spots = iconSpots(rect, row);

  // The date's baseline is the sender's.
  const double baseline = top + m.senderAscent;
  const double dateWidth = QFontMetricsF(calloutFont).horizontalAdvance(qt(row.date.text));
  drawLine(painter, calloutFont, color(row.date.color, palette), row.date,
           QPointF(right - dateWidth, baseline - m.calloutAscent), dateWidth + 1);
  drawLine(painter, senderFont, color(row.sender.color, palette), row.sender, QPointF(left, top),
           spots.finding.left() - 6 - left);

  const double subjectTop = top + m.senderHeight + metrics.lineGap;
  drawLine(painter, subjectFont, color(row.subject.color, palette), row.subject, QPointF(left, subjectTop),
           right - left);
  const double previewTop = subjectTop + m.subjectHeight + metrics.lineGap;
  drawPreview(painter, calloutFont, color(row.preview.color, palette), row.preview, QPointF(left, previewTop),
              right - left, m.previewHeight / 2.0);

  const int iconSize = static_cast<int>(std::lround(metrics.iconPointSize()));
  // The pixmap is made for the device's pixel ratio, so icons stay sharp on dense screens; without
  // a device the ratio is taken as 1.
  const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  auto drawIcon = [&](const MessageRowView::IconState& icon, const QRect& slot) {
    if (!icon.shown) return;
    const QPixmap pixmap = rowSymbol(MessageRowView::symbol(icon.icon), iconSize, color(icon.tint, palette), ratio);
    const QPoint at(slot.left() + (slot.width() - iconSize) / 2, slot.top() + (slot.height() - iconSize) / 2);
    painter.drawPixmap(at, pixmap);
  };
  drawIcon(row.attachment, spots.attachment);
  // The flag and the error icon share one slot; an unreadable row shows its error.
  if (row.error.shown)
    drawIcon(row.error, spots.finding);
  else
    drawIcon(row.flag, spots.finding);
}

// Paints from back to front: the selection shape, the row's content, then the hairline. The
// painter is shared with the other rows, so its state is saved first and restored at the end.
// Without a view the row counts as unfocused and gets no hairline.
void MessageRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
  const bool selected = option.state.testFlag(QStyle::State_Selected);
  const bool focused = view && view->hasFocus() && option.state.testFlag(QStyle::State_Active);
  const bool emphasized = selected && focused;
  const QPalette& palette = option.palette;

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  if (selected) {
    // Inset and rounded, as the list's style has it; grey while the list is not focused.
    const QColor background = emphasized ? palette.color(QPalette::Active, QPalette::Highlight)
                                         : qtColor(ColorToken::quaternaryLabel, &palette);
    QPainterPath path;
    path.addRoundedRect(QRectF(option.rect).adjusted(6, 0, -6, 0), 5, 5);
    painter->fillPath(path, background);
  }
  paintRow(*painter, option.rect, palette, content_(index.row(), emphasized));

  if (view) {
    const int count = view->model() ? view->model()->rowCount() : 0;
    // The hairline depends on the next row's selection as well as this one's, so a selection
    // change can alter rows that were not selected themselves. The bound check keeps the last row
    // from asking about a row past the end.
    const bool nextSelected = view->selectionModel() && index.row() + 1 < count &&
                              view->selectionModel()->isRowSelected(index.row() + 1, QModelIndex());
    if (separatorBelow(index.row(), count, selected, nextSelected)) {
      const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 2.0;
      // One device pixel in logical units: 0.5 at ratio 2. For a rect of height 70 at 0, the line
      // then starts at 69.5 and ends at the row's lower edge.
      const double thickness = 1.0 / (ratio > 0 ? ratio : 2.0);
      const QRectF line(option.rect.left() + 14, option.rect.bottom() + 1 - thickness,
                        std::max(0, option.rect.width() - 28), thickness);
      // Smoothing would blur so thin a line across neighbouring pixels.
      painter->setRenderHint(QPainter::Antialiasing, false);
      painter->fillRect(line, qtColor(ColorToken::separator, &palette));
    }
  }
  painter->restore();
}

bool MessageRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
  if (!event || event->type() != QEvent::ToolTip || !index.isValid())
    return QStyledItemDelegate::helpEvent(event, view, option, index);
  // Emphasis is passed as false because only the icons, their tips and the date's text are read
  // from this record.
  const MessageRowView row = content_(index.row(), false);
  const Spots spots = iconSpots(option.rect, row);
  std::optional<std::string> tip;
  // The error comes before the flag, the same order in which paintRow fills the shared slot.
  if (spots.finding.contains(event->pos())) tip = row.error.shown ? row.error.toolTip : row.flag.shown ? row.flag.toolTip : std::nullopt;
  if (tip) {
    QToolTip::showText(event->globalPos(), qt(*tip), view);
    return true;
  }
  // With no tip to show, one still open from another spot is taken down, and the event is left
  // unhandled.
  QToolTip::hideText();
  event->ignore();
  return false;
}

// ---- The list's item model ----

class MessageListViewController::Rows : public QAbstractListModel {
 public:
  Rows(const MessageListViewController& pane, QObject* parent) : QAbstractListModel(parent), pane_(pane) {}

  // Rows are a flat list, so a valid parent has no children.
  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(pane_.model_->visible().size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    // The delegate draws from content(), not from item roles, so the accessible text is the one
    // role answered here.
    if (!index.isValid() || role != Qt::AccessibleTextRole) return {};
    return qt(pane_.content(index.row(), false).accessibilityLabel);
  }
  // The rows live in the mailbox model and have already changed by now; the pair of calls makes
  // the view drop its old indexes and count again.
  void resetAll() {
    beginResetModel();
    endResetModel();
  }
  void changed(int row) { emit dataChanged(index(row), index(row)); }

 private:
  const MessageListViewController& pane_;
};

// ---- MessageListViewController ----

MessageListViewController::MessageListViewController(std::shared_ptr<MailboxModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)), dates_(MessageRowView::Dates::current()) {
  // A steady clock does not jump when the system time is set, which matters for measuring speed.
  // The field is public, so another clock can be put in its place.
  clock = [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  };

  header_ = new ListHeaderView(this);
  std::weak_ptr<MailboxModel> weakModel = model_;
  // The weak pointer keeps the header's callback from prolonging the model's life.
  header_->onSort = [weakModel](MailboxModel::SortKey key) {
    if (auto strong = weakModel.lock()) strong->setSort(key);
  };

  noticeBar_ = makeNoticeBand(this);
  noticeBar_->hide();
  progress_ = new QLabel(this);
  progress_->setFont(qtFont(TextStyle::small));
  setTextColor(progress_, ColorToken::secondaryLabel);
  progress_->hide();
  auto* notices = new QWidget(this);
  auto* noticeLayout = new QVBoxLayout(notices);
  noticeLayout->setContentsMargins(14, 4, 14, 4);
  noticeLayout->setSpacing(4);
  noticeLayout->addWidget(noticeBar_);
  noticeLayout->addWidget(progress_);
  notices->hide();

  rows_ = new Rows(*this, this);
  delegate_ = new MessageRowDelegate([this](int position, bool emphasized) { return content(position, emphasized); }, this);
  table_ = new QListView(this);
  // Lets the view take one row's size for all, so a long list need not be measured; this holds
  // because sizeHint does not look at the row.
  table_->setUniformItemSizes(true);
  table_->setSpacing(0);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // requestPreviews divides the scroll bar's value by the row height, which is right only while
  // the bar counts pixels.
  table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  table_->setFrameShape(QFrame::NoFrame);
  table_->setAccessibleName("Messages");
  table_->setItemDelegate(delegate_);
  table_->setModel(rows_);
  // The selection model comes into being with setModel, so this connection must stay after it.
  QObject::connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                   [this] { selectionChanged(); });

  scrollPause_ = new QTimer(this);
  scrollPause_->setSingleShot(true);
  scrollPause_->setInterval(scrollPauseMilliseconds);
  QObject::connect(scrollPause_, &QTimer::timeout, this, [this] {
    // A slider that is still held down keeps the scroll live; its release ends it instead.
    if (!table_->verticalScrollBar()->isSliderDown()) liveScrollEnded();
  });
  QScrollBar* scroller = table_->verticalScrollBar();
  QObject::connect(scroller, &QScrollBar::sliderPressed, this, [this] {
    // A pause left running from an earlier wheel scroll would otherwise fire during the drag.
    scrollPause_->stop();
    liveScrollStarted();
  });
  QObject::connect(scroller, &QScrollBar::sliderReleased, this, [this] {
    scrollPause_->stop();
    liveScrollEnded();
  });
  QObject::connect(scroller, &QScrollBar::valueChanged, this, [this] { valueChanged(); });
  // A resize can bring rows into view without moving the scroll bar, so valueChanged alone would
  // miss it.
  new EventHook(table_->viewport(), QEvent::Resize, [this] { visibleRowsMayHaveChanged(); });

  empty_ = new QLabel(this);
  empty_->setAlignment(Qt::AlignCenter);
  setTextColor(empty_, ColorToken::secondaryLabel);
  empty_->hide();

  auto* listArea = new QGridLayout;
  listArea->setContentsMargins(0, 0, 0, 0);
  listArea->addWidget(table_, 0, 0);
  // The empty text shares the table's grid cell, so it appears centred over the list.
  listArea->addWidget(empty_, 0, 0, Qt::AlignCenter);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(header_);
  column->addWidget(notices);
  column->addLayout(listArea, 1);
  header_->hide();
}

MessageListViewController::~MessageListViewController() = default;

// Dates affect just the drawn text, not which rows are listed, so a repaint is enough and the
// selection stays.
void MessageListViewController::setDates(MessageRowView::Dates dates) {
  dates_ = std::move(dates);
  table_->viewport()->update();
}

std::optional<std::int64_t> MessageListViewController::idAt(int position) const {
  const auto& visible = model_->visible();
  if (position < 0 || position >= static_cast<int>(visible.size())) return std::nullopt;
  return visible[static_cast<std::size_t>(position)];
}

// Searches the visible ids from the front, so the cost grows with the list's length.
std::optional<int> MessageListViewController::positionOf(std::int64_t id) const {
  const auto& visible = model_->visible();
  auto found = std::find(visible.begin(), visible.end(), id);
  if (found == visible.end()) return std::nullopt;
  return static_cast<int>(found - visible.begin());
}

// A row's id is its index in the model's rows(), while the position is its place in the filtered
// and sorted list. A position outside the list gives a blank record.
MessageRowView MessageListViewController::content(int position, bool emphasized) const {
  const std::optional<std::int64_t> id = idAt(position);
  if (!id) return {};
  return MessageRowView::make(model_->rows()[static_cast<std::size_t>(*id)], model_->query(), emphasized, *dates_);
}

// Resetting drops the view's selection, so the kept row is looked up afresh, as sorting or
// filtering may have moved it. Previews are asked for last, once any scrolling has settled which
// rows are on screen.
void MessageListViewController::reload(std::optional<std::int64_t> keeping, bool scroll) {
  reloading_ = true;
  rows_->resetAll();
  const std::optional<int> position = keeping ? positionOf(*keeping) : std::nullopt;
  if (position) {
    const QModelIndex index = rows_->index(*position);
    // Sets the current row along with the selection, so the arrow keys go on from it.
    table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    if (scroll) table_->scrollTo(index);
  } else {
    table_->selectionModel()->clearSelection();
  }
  reloading_ = false;

  const std::optional<std::string> emptyText = MessageListTexts::empty(*model_);
  empty_->setText(qt(emptyText.value_or("")));
  empty_->setVisible(emptyText.has_value());
  renderHeader();
  requestPreviews();
}

void MessageListViewController::renderHeader() {
  header_->configure(model_->listTitle(),
                     MessageListTexts::countLine(static_cast<std::int64_t>(model_->visible().size()),
                                                 model_->searchFiltersList()),
                     model_->sort());
  // The header stays hidden until the model has a root, matching its hidden state at construction.
  header_->setVisible(!model_->roots().empty());
}

void MessageListViewController::renderNotices() {
  const std::vector<std::string> notices = model_->notices();
  noticeBar_->setText(qt(joined(notices)));
  noticeBar_->setToolTip(qt(joined(model_->noticeDetails())));
  noticeBar_->setVisible(!notices.empty());
  const std::optional<std::string> progress = MessageListTexts::progress(*model_);
  progress_->setText(qt(progress.value_or("")));
  progress_->setVisible(progress.has_value());
  // With both lines hidden the bar takes no room at all.
  noticeBar_->parentWidget()->setVisible(!notices.empty() || progress.has_value());
  renderHeader();
}

// Only repaints. A row whose place in the list may have changed needs reload() instead.
void MessageListViewController::reloadRow(std::int64_t id) {
  if (auto position = positionOf(id)) rows_->changed(*position);
}

// An id that is not listed leaves the present selection alone, unlike reload(), which clears it.
void MessageListViewController::select(std::int64_t id) {
  const std::optional<int> position = positionOf(id);
  if (!position) return;
  reloading_ = true;
  const QModelIndex index = rows_->index(*position);
  table_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  table_->scrollTo(index);
  reloading_ = false;
}

// Turns the scroll position into a span of rows, counting partly shown ones. With rows 70 high, a
// scroll of 150 and a viewport of 400, first is 150 / 70 = 2 and end is (150 + 400 + 69) / 70 = 8,
// so rows 2 to 7 are asked for, plus the overscan limit handed on. A viewport without height gives
// a count of zero. Row heights below 1 are raised to avoid dividing by zero.
void MessageListViewController::requestPreviews() {
  const int rowHeight = std::max(1, delegate_->metrics.rowHeight());
  const std::int64_t top = table_->verticalScrollBar()->value();
  const std::int64_t height = table_->viewport()->height();
  const std::int64_t first = top / rowHeight;
  const std::int64_t end = height > 0 ? (top + height + rowHeight - 1) / rowHeight : first;
  model_->wantPreviews(
      MessageListTexts::previewWish(model_->visible(), first, end - first, model_->limits().previewOverscanRows));
}

// The speed starts afresh, so the distance from an earlier scroll does not count towards this one.
void MessageListViewController::liveScrollStarted() {
  liveScrolling_ = true;
  speed_.reset();
}

void MessageListViewController::liveScrollEnded() {
  liveScrolling_ = false;
  speed_.reset();
  // The last move may have been fast and left the wish empty, so the rows now on screen are asked
  // for here.
  requestPreviews();
}

// During a fast scroll the rows pass too quickly to be read, so the wish is emptied rather than
// filled with rows about to leave. The speed is consulted just while a scroll is live.
void MessageListViewController::visibleRowsMayHaveChanged() {
  if (liveScrolling_ && isScrollingFast()) {
    model_->wantPreviews({});
    return;
  }
  requestPreviews();
}

bool MessageListViewController::isScrollingFast() {
  return speed_.isFast(clock(), table_->verticalScrollBar()->value(), table_->viewport()->height());
}

// Moves made by code, such as scrollTo, arrive here as well as the user's. A move without a held
// slider restarts the pause, so the scroll ends 150 milliseconds after the last one; a held slider
// waits for its release. The scroll is marked live before the rows are looked at, so that the
// speed check applies from the first move.
void MessageListViewController::valueChanged() {
  if (!liveScrolling_) liveScrollStarted();
  if (!table_->verticalScrollBar()->isSliderDown()) scrollPause_->start();
  visibleRowsMayHaveChanged();
}

void MessageListViewController::selectionChanged() {
  // The hairlines beside the old and the new selection change too.
  table_->viewport()->update();
  // Set while reload() or select() changes the selection; without this check the pane would report
  // its own selection as the user's.
  if (reloading_) return;
  const QModelIndexList selected = table_->selectionModel()->selectedRows();
  if (selected.isEmpty()) return;
  // The list allows a single selected row, so the first is the one. It is translated to an id
  // because positions shift with each sort or filter.
  const std::optional<std::int64_t> id = idAt(selected.front().row());
  if (id && onSelect) onSelect(*id);
}

}  // namespace letterwise
