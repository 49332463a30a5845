#pragma once

// What the preview shows for a mailbox: a tinted band saying how many emails it holds and
// how many are listed, a compact table of the listed ones, the first email below it in the
// one-message view, and a tinted footer saying what the preview leaves out. The table is for
// looking only: nothing in it can be selected, focused or opened.

#include <QRect>
#include <QTableView>
#include <QWidget>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LetterwiseKit/Mailbox/MailboxPreview.hpp"
#include "LetterwiseKit/Model/Enum.hpp"
#include "LetterwiseKit/Platform/DateFormatter.hpp"
#include "LetterwiseKit/Platform/TimeZone.hpp"

namespace letterwise {

class QuickLookPreviewView;
class ElidedLabel;

// A light tint of the accent colour over an opaque text background.
class TintBand : public QWidget {
 public:
  explicit TintBand(QWidget* parent = nullptr) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The table of listed emails: it never takes the keyboard focus and selects nothing.
class MailboxPreviewTable : public QTableView {
 public:
  explicit MailboxPreviewTable(QWidget* parent = nullptr);

  // The columns' widths for the space they share: what they gain or lose over their own
  // widths is shared equally, and none goes below its minimum.
  static std::array<int, 4> columnWidths(int available);

 protected:
  void updateGeometries() override;
  // No type-select.
  void keyboardSearch(const QString&) override {}

 private:
  bool fitting_ = false;
};

class MailboxQuickLookView : public QWidget {
 public:
  enum class Column { date, from, subject, size };

  struct ColumnSpec {
    Column column;
    const char* title;
    int width;
    int minWidth;
  };
  static constexpr std::array<ColumnSpec, 4> columns{{
      {Column::date, "Date", 90, 60},
      {Column::from, "From", 170, 80},
      {Column::subject, "Subject", 300, 100},
      {Column::size, "Size", 64, 50},
  }};

  static constexpr int bandHeight = 28;
  static constexpr int rowHeight = 20;

  // Where everything goes in a view of `size`, in the view's coordinates (y down).
  struct Geometry {
    QRect noticeBand;
    QRect notice;
    QRect list;
    QRect separator;
    QRect message;
    QRect footerSeparator;
    QRect footerBand;
    QRect footer;

    friend bool operator==(const Geometry&, const Geometry&) = default;
  };
  static Geometry geometry(QSize size, int headerHeight, std::size_t rows, int noticeHeight, int footerHeight);

  // The texts of the table's cells, with dates in a locale and zone and "this year" fixed
  // when made.
  class CellTexts {
   public:
    CellTexts(std::string_view locale, const TimeZone& zone, Date now);

    std::string text(const MailboxPreview::Row& row, Column column) const;
    // Secondary: the date and size, and every cell of a row that failed.
    static bool isSecondary(const MailboxPreview::Row& row, Column column);

   private:
    std::string locale_;
    TimeZone zone_;
    int currentYear_;
    TemplateDateFormatter thisYear_;
    TemplateDateFormatter otherYear_;
  };

  // Without a one-message view of its own a new one is made, with the default renderers and
  // body views of the preview.
  explicit MailboxQuickLookView(QuickLookPreviewView* message = nullptr, QWidget* parent = nullptr);
  ~MailboxQuickLookView() override;

  // The rows, the notice and the footer of the preview; the first email, or its problem, is
  // the caller's to show in message().
  void show(const MailboxPreview& preview);
  using QWidget::show;

  QuickLookPreviewView* message() const { return message_; }
  ElidedLabel* notice() const { return notice_; }
  ElidedLabel* footer() const { return footer_; }
  MailboxPreviewTable* table() const { return table_; }
  const std::vector<MailboxPreview::Row>& rows() const { return rows_; }
  TintBand* noticeBand() const { return noticeBand_; }
  TintBand* footerBand() const { return footerBand_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  class Model;

  void layOut();

  std::vector<MailboxPreview::Row> rows_;
  QuickLookPreviewView* message_;
  ElidedLabel* notice_;
  ElidedLabel* footer_;
  MailboxPreviewTable* table_;
  TintBand* noticeBand_;
  TintBand* footerBand_;
  QWidget* footerSeparator_;
  QWidget* separator_;
  Model* model_;
};

// One line of text cut at its tail with an ellipsis when it is wider than the label.
class ElidedLabel : public QWidget {
 public:
  explicit ElidedLabel(QWidget* parent = nullptr);

  void setText(const std::string& text);
  const QString& text() const { return text_; }
  // The text as drawn at the label's width.
  QString shownText() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
};

template <>
struct EnumNames<MailboxQuickLookView::Column> {
  using C = MailboxQuickLookView::Column;
  static constexpr std::array<std::pair<C, std::string_view>, 4> table{{
      {C::date, "date"},
      {C::from, "from"},
      {C::subject, "subject"},
      {C::size, "size"},
  }};
};

}  // namespace letterwise
