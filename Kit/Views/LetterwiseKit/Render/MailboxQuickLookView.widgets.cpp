/*
 * Shows a mailbox preview as a notice band, a table of emails, a one-message view and a footer
 * band, placed by hand without a Qt layout. show() stores the rows, sets the two labels, resets
 * the table's model and then lays everything out. The model keeps no rows of its own: it reads
 * them from the view and has CellTexts turn each into text. geometry() works out all rectangles
 * from sizes alone, and layOut() applies them on each resize and each show(). The table in turn
 * fits its columns whenever its own geometry is updated.
 */
#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"
#include "LetterwiseKit/Platform/ByteCountFormatter.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"
#include "LetterwiseKit/Platform/QtText.hpp"
#include "LetterwiseKit/Platform/TextColors.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"
#include "LetterwiseKit/Render/MailboxQuickLookView.hpp"
#include "LetterwiseKit/Render/QuickLookPreviewView.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"

namespace letterwise {

namespace {

// Halves away from zero, as the layout's rounding is meant.
int rounded(double value) { return static_cast<int>(std::lround(value)); }

const std::string dash = "—";

// A one-point line in the separator colour.
class SeparatorLine : public QWidget {
 public:
  explicit SeparatorLine(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter painter(this);
    painter.fillRect(event->rect(), qtColor(ColorToken::separator, &palette()));
  }
};

// Seconds since the Unix epoch, with the fraction kept.
Date now() {
  using namespace std::chrono;
  return Date{duration<double>(system_clock::now().time_since_epoch()).count()};
}

}  // namespace

// ---- Bands and labels ----

void TintBand::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect() & rect();
  painter.fillRect(area, qtColor(ColorToken::textBackground, &palette()));
  // The accent is only 12 % opaque, so the ground painted before it keeps whatever lies behind the
  // band from showing through.
  painter.fillRect(area, qtColor(Color{ColorToken::accent, 0.12}, &palette()));
}

ElidedLabel::ElidedLabel(QWidget* parent) : QWidget(parent) {
  setFont(qtFont(TextStyle::small));
  setAttribute(Qt::WA_TranslucentBackground);
}

void ElidedLabel::setText(const std::string& text) {
  text_ = qtText(text);
  // The whole text, even where the drawn one is cut with an ellipsis.
  setAccessibleName(text_);
  update();
}

QString ElidedLabel::shownText() const { return fontMetrics().elidedText(text_, Qt::ElideRight, std::max(width(), 0)); }

// The height depends on the font alone, so a new text does not move the label within its band.
QSize ElidedLabel::sizeHint() const { return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
  if (width() <= 0) return;
  QPainter painter(this);
  painter.setPen(qtColor(ColorToken::label, &palette()));
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

// ---- The table ----

namespace {

// Text stands this far inside its column on either side, in the cells and the header alike.
constexpr int cellPadding = 6;

class PaddedCells final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // The row's ground is drawn by the table across the whole cell; only the text moves in, by
  // what the style's own margin round an item's text leaves to go.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    // The style already leaves its focus margin plus one point beside the text. With a margin of 2
    // the inset is 6 - 2 - 1 = 3, and the text ends up 6 from the column's edge; a style with a
    // margin of 5 or more gets no inset.
    const int inset =
        std::max(0, cellPadding - style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) - 1);
    QStyleOptionViewItem inside = option;
    inside.rect.adjust(inset, 0, -inset, 0);
    QStyledItemDelegate::paint(painter, inside, index);
  }
};

class PaddedHeader final : public QHeaderView {
 public:
  PaddedHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
    if (!rect.isValid()) return;
    QStyleOptionHeader option;
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    // Only the label moves in; the section's ground, drawn above, keeps the full width so that no
    // gaps open between columns.
    option.rect = rect.adjusted(cellPadding, 0, -cellPadding, 0);
    style()->drawControl(QStyle::CE_HeaderLabel, &option, painter, this);
  }
};

}  // namespace

MailboxPreviewTable::MailboxPreviewTable(QWidget* parent) : QTableView(parent) {
  setHorizontalHeader(new PaddedHeader(this));
  setItemDelegate(new PaddedCells(this));
  setFocusPolicy(Qt::NoFocus);
  setSelectionMode(QAbstractItemView::NoSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTabKeyNavigation(false);
  setShowGrid(false);
  setWordWrap(false);
  setTextElideMode(Qt::ElideRight);
  setAlternatingRowColors(true);
  setSortingEnabled(false);
  setCornerButtonEnabled(false);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFont(qtFont(TextStyle::small));
  setAccessibleName("Emails in this mailbox");

  verticalHeader()->hide();
  // The style's own minimum may be larger than rowHeight and would win over the default size, so
  // both are set. geometry() counts on rows of exactly this height.
  verticalHeader()->setMinimumSectionSize(MailboxQuickLookView::rowHeight);
  verticalHeader()->setDefaultSectionSize(MailboxQuickLookView::rowHeight);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

  QHeaderView* header = horizontalHeader();
  header->setFont(qtFont(TextStyle::small));
  header->setSectionsMovable(false);
  header->setSectionsClickable(false);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::Fixed);
  header->setFocusPolicy(Qt::NoFocus);
}

// The designed widths add up to 624. For 500 there are -124 to share, -31 each: date would be 59
// and stops at 60, size would be 33 and stops at 50, from becomes 139 and subject 269. The -18 the
// stopped columns could not take go to the other two, -9 each, giving 60, 130, 260 and 50. Below
// 290, the sum of the minimums, the result stays at 290 and is wider than the space.
std::array<int, 4> MailboxPreviewTable::columnWidths(int available) {
  const auto& specs = MailboxQuickLookView::columns;
  std::array<int, 4> widths{};
  int designed = 0;
  for (std::size_t i = 0; i < specs.size(); ++i) {
    widths[i] = specs[i].width;
    designed += specs[i].width;
  }
  // Each round shares what is left among the columns still free to shrink; a column that
  // reaches its minimum stops there. At most one round per column.
  int left = available - designed;
  std::array<bool, 4> free{true, true, true, true};
  for (std::size_t round = 0; round < specs.size() && left != 0; ++round) {
    const int count = static_cast<int>(std::count(free.begin(), free.end(), true));
    if (count == 0) break;
    // Whole points each, the remainder to the first free columns.
    const int each = left / count;
    // The remainder has the sign of what is left: -7 over four columns is -1 each and -3 over, so
    // the first three free columns lose one more. A gain of 6 gives 2, 2, 1 and 1.
    int remainder = left % count;
    left = 0;
    for (std::size_t i = 0; i < specs.size(); ++i) {
      if (!free[i]) continue;
      int change = each;
      if (remainder != 0) {
        change += remainder > 0 ? 1 : -1;
        remainder += remainder > 0 ? -1 : 1;
      }
      const int wanted = widths[i] + change;
      if (wanted < specs[i].minWidth) {
        // Negative: the part of the shrinking this column could not take, carried into the next
        // round.
        left += wanted - specs[i].minWidth;
        widths[i] = specs[i].minWidth;
        free[i] = false;
      } else {
        widths[i] = wanted;
      }
    }
  }
  return widths;
}

// The base call comes first because it sets the header's margin and the scroll bars, on which the
// viewport's width depends. Until a model is set there are no columns to fit.
void MailboxPreviewTable::updateGeometries() {
  QTableView::updateGeometries();
  if (fitting_ || !model()) return;
  // Resizing a section lays the table out again, which comes back here.
  fitting_ = true;
  const auto widths = columnWidths(viewport()->width());
  for (int i = 0; i < static_cast<int>(widths.size()) && i < model()->columnCount(); ++i)
    if (columnWidth(i) != widths[static_cast<std::size_t>(i)]) setColumnWidth(i, widths[static_cast<std::size_t>(i)]);
  fitting_ = false;
}

// ---- Cell texts ----

MailboxQuickLookView::CellTexts::CellTexts(std::string_view locale, const TimeZone& zone, Date now)
    : locale_(locale),
      zone_(zone),
      currentYear_(gregorianYear(now, zone)),
      thisYear_("MMMd", locale, zone),
      otherYear_("yMMMd", locale, zone) {}

std::string MailboxQuickLookView::CellTexts::text(const MailboxPreview::Row& row, Column column) const {
  const MessageSummary& summary = row.summary;
  const bool failed = summary.failure.has_value();
  switch (column) {
    case Column::date:
      if (failed || !summary.date) return dash;
      // Both years are taken in the same zone; near New Year one moment can fall in different
      // years in two zones.
      return gregorianYear(*summary.date, zone_) == currentYear_ ? thisYear_.format(*summary.date)
                                                                 : otherYear_.format(*summary.date);
    case Column::from: {
      if (failed) return dash;
      if (!summary.from) return "(unknown sender)";
      // A missing name and one that singleLine() leaves empty both fall back to the address.
      std::string name = MessageRenderer::singleLine(summary.from->name.value_or(""));
      return name.empty() ? MessageRenderer::singleLine(summary.from->email) : name;
    }
    case Column::subject: {
      if (failed) return "(this email’s headers can’t be read)";
      std::string subject = MessageRenderer::singleLine(summary.subject);
      return subject.empty() ? "(no subject)" : subject;
    }
    case Column::size:
      // As the notice above writes its counts.
      return formatFileSize(row.bytes, locale_);
  }
  // Reached only by a value outside the enum; each named column returns above.
  return {};
}

bool MailboxQuickLookView::CellTexts::isSecondary(const MailboxPreview::Row& row, Column column) {
  return row.summary.failure.has_value() || column == Column::date || column == Column::size;
}

// ---- The table's model ----

class MailboxQuickLookView::Model : public QAbstractTableModel {
 public:
  Model(MailboxQuickLookView& view, QObject* parent)
      : QAbstractTableModel(parent),
        view_(view),
        texts_(std::in_place, locale::current(), TimeZone::current(), now()) {}

  // The view's rows must be in place before this is called, since attached views ask for the row
  // count again once the reset ends.
  void reload() {
    beginResetModel();
    // "This year" is the year of the showing.
    texts_.emplace(locale::current(), TimeZone::current(), now());
    endResetModel();
  }

  int rowCount(const QModelIndex& parent) const override {
    // Qt counts rows in int, so a larger list is cut off there. A valid parent is a cell, and
    // cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(std::min<std::size_t>(view_.rows().size(), INT32_MAX));
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(columns.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    const auto column = columnAt(index.column());
    if (!column) return {};
    // show() replaces the rows before the model is reset, so an index from the earlier listing may
    // lie past the end of the new one.
    const bool rowExists = index.row() >= 0 && static_cast<std::size_t>(index.row()) < view_.rows().size();
    switch (role) {
      case Qt::DisplayRole:
      case Qt::AccessibleTextRole:
      // The tooltip gives the whole text of a cell that the column cuts short.
      case Qt::ToolTipRole:
        if (!rowExists) return QString();
        return qtText(texts_->text(view_.rows()[static_cast<std::size_t>(index.row())], *column));
      case Qt::ForegroundRole: {
        const bool secondary =
            !rowExists || CellTexts::isSecondary(view_.rows()[static_cast<std::size_t>(index.row())], *column);
        return qtColor(secondary ? ColorToken::secondaryLabel : ColorToken::label, &view_.palette());
      }
      case Qt::TextAlignmentRole:
        return alignment(*column);
      default:
        return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal) return {};
    const auto column = columnAt(section);
    if (!column) return {};
    if (role == Qt::DisplayRole) return QString(columns[static_cast<std::size_t>(section)].title);
    if (role == Qt::TextAlignmentRole) return alignment(*column);
    return {};
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    // Enabled but not selectable: cells are drawn in their normal colours, yet cannot be picked.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
  }

 private:
  // A section's number is its place in `columns`. Titles, widths and cells all go by that place,
  // so reordering the specs moves all of them together.
  static std::optional<Column> columnAt(int section) {
    if (section < 0 || static_cast<std::size_t>(section) >= columns.size()) return std::nullopt;
    return columns[static_cast<std::size_t>(section)].column;
  }
  static QVariant alignment(Column column) {
    return QVariant::fromValue(Qt::AlignVCenter | (column == Column::size ? Qt::AlignRight : Qt::AlignLeft));
  }

  MailboxQuickLookView& view_;
  std::optional<CellTexts> texts_;
};

// ---- The view ----

MailboxQuickLookView::Geometry MailboxQuickLookView::geometry(QSize size, int headerHeight, std::size_t rows,
                                                              int noticeHeight, int footerHeight) {
  const int width = size.width();
  const int height = size.height();
  // 12 points are left free on either side, matching the labels' x below.
  const int labelWidth = std::max(width - 24, 0);
  // Qt's rows have no spacing between them, so the list is rows, header and two points.
  const auto shownRows = static_cast<std::int64_t>(std::max<std::size_t>(rows, 1));
  const std::int64_t needed = rowHeight * shownRows + headerHeight + 2;
  // In effect the list's upper bound: 40 % of the height below the notice band, but no less than
  // the header and 68 points. In a view 728 high with a 24-point header it is 280. Ten rows need
  // 226 and get just that; fifty need 1026 and are held to 280, and the table scrolls.
  const int least = std::max(headerHeight + 68, rounded(0.4 * (height - bandHeight)));
  const int list = static_cast<int>(std::min<std::int64_t>(least, needed));
  // The bands' labels are centred by the rounding of their own bottom-up offsets.
  const int noticeFromBandBottom = rounded((bandHeight - noticeHeight) / 2.0);
  // For a label 15 high, 13 / 2 = 6.5 rounds to 7 points below it, which leaves 6 above.
  const int footerFromBottom = rounded((bandHeight - footerHeight) / 2.0);
  const int separatorY = bandHeight + list;
  // The 29 are the footer band and its line, the 1 is the line under the list. In the 728-point
  // view with a list of 226 this leaves 444, starting right under that line. A view too short for
  // all parts gives the message no height, and the footer, stacked higher, covers the end of the
  // list.
  const int messageHeight = std::max(0, height - bandHeight - list - 1 - 29);

  Geometry g;
  g.noticeBand = QRect(0, 0, width, bandHeight);
  g.notice = QRect(12, bandHeight - noticeFromBandBottom - noticeHeight, labelWidth, noticeHeight);
  g.list = QRect(0, bandHeight, width, list);
  g.separator = QRect(0, separatorY, width, 1);
  g.message = QRect(0, height - 29 - messageHeight, width, messageHeight);
  g.footerSeparator = QRect(0, height - 29, width, 1);
  g.footerBand = QRect(0, height - bandHeight, width, bandHeight);
  g.footer = QRect(12, height - footerFromBottom - footerHeight, labelWidth, footerHeight);
  return g;
}

MailboxQuickLookView::MailboxQuickLookView(QuickLookPreviewView* message, QWidget* parent) : QWidget(parent) {
  // A view handed in gets this one as its parent below and is deleted with it, so the caller must
  // not delete it afterwards through an owner of its own.
  message_ = message != nullptr ? message
                                : new QuickLookPreviewView(MessageRenderer{},
                                                           AnalysisRenderer(13, locale::current(), TimeZone::current()));
  noticeBand_ = new TintBand(this);
  notice_ = new ElidedLabel(this);
  table_ = new MailboxPreviewTable(this);
  separator_ = new SeparatorLine(this);
  message_->setParent(this);
  footerSeparator_ = new SeparatorLine(this);
  footerBand_ = new TintBand(this);
  footer_ = new ElidedLabel(this);

  model_ = new Model(*this, this);
  table_->setModel(model_);
  // Stacked back to front in the order made.
  for (QWidget* child : std::initializer_list<QWidget*>{noticeBand_, notice_, table_, separator_, message_,
                                                        footerSeparator_, footerBand_, footer_})
    child->raise();
  setBackgroundRole(QPalette::Base);
  layOut();
}

MailboxQuickLookView::~MailboxQuickLookView() = default;

// The order matters: the model reads rows_ during the reset, and the list's height follows from
// the number of rows, so the layout comes last.
void MailboxQuickLookView::show(const MailboxPreview& preview) {
  rows_ = preview.rows;
  notice_->setText(preview.notice());
  footer_->setText(preview.footer());
  model_->reload();
  layOut();
}

void MailboxQuickLookView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layOut();
}

void MailboxQuickLookView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect() & rect(), qtColor(ColorToken::textBackground, &palette()));
}

void MailboxQuickLookView::layOut() {
  QHeaderView* header = table_->horizontalHeader();
  // The header's height is part of the list's height. A hidden header still counts with 24, so the
  // list does not shrink to its rows alone.
  const int headerHeight = header->isHidden() ? 24 : header->sizeHint().height();
  const Geometry g =
      geometry(size(), headerHeight, rows_.size(), notice_->sizeHint().height(), footer_->sizeHint().height());
  noticeBand_->setGeometry(g.noticeBand);
  notice_->setGeometry(g.notice);
  table_->setGeometry(g.list);
  separator_->setGeometry(g.separator);
  message_->setGeometry(g.message);
  footerSeparator_->setGeometry(g.footerSeparator);
  footerBand_->setGeometry(g.footerBand);
  footer_->setGeometry(g.footer);
}

}  // namespace letterwise
