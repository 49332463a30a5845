#pragma once

// The middle pane of a mailbox window: a header with the list's title, its count line and a
// sort menu, a yellow notice bar and a progress line, and the list of the model's visible rows,
// each drawn by the row delegate over the MessageRowView record with the hairlines between
// rows. The pane reads the model and changes only two things in it: the sort key (from the
// header's menu) and which rows' preview lines are wanted (from scrolling). It never observes
// the model: the window controller calls its reload operations when the model reports a change.

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "LetterwiseKit/Mailbox/MailboxModel.hpp"
#include "LetterwiseKit/MailboxUI/MailboxPanes.hpp"
#include "LetterwiseKit/MailboxUI/MessageRowView.hpp"
#include "LetterwiseKit/Platform/StyledText.hpp"

class QAction;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;

namespace letterwise {

// One line of text cut at its tail with an ellipsis where it does not fit, in a colour token.
class TailLabel : public QWidget {
 public:
  explicit TailLabel(ColorToken color, QWidget* parent = nullptr);

  void setText(const std::string& text);
  const QString& text() const { return text_; }
  // The text as drawn at the label's width.
  QString shownText() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ColorToken color_;
  QString text_;
};

// The header above the list.
class ListHeaderView : public QWidget {
 public:
  explicit ListHeaderView(QWidget* parent = nullptr);

  // The two texts, the check mark on the sort key's item alone, and the accessible name
  // "title, subtitle".
  void configure(const std::string& title, const std::string& subtitle, MailboxModel::SortKey sort);

  TailLabel* title() const { return title_; }
  TailLabel* subtitle() const { return subtitle_; }
  QToolButton* sort() const { return sort_; }
  QMenu* sortMenu() const { return menu_; }
  // The menu item of a sort key.
  QAction* sortAction(MailboxModel::SortKey key) const;

  std::function<void(MailboxModel::SortKey)> onSort;

 private:
  void sortChosen(QAction* action);

  TailLabel* title_;
  TailLabel* subtitle_;
  QToolButton* sort_;
  QMenu* menu_;
};

// Draws a message row from its record, and the hairline under it that the list's rows share.
// Every row has the metrics' one height, so the list never measures a cell.
class MessageRowDelegate : public QStyledItemDelegate {
 public:
  // The record of the row at a list position, drawn emphasized or not.
  using Content = std::function<MessageRowView(int position, bool emphasized)>;

  MessageRowDelegate(Content content, QObject* parent = nullptr);

  MessageRowView::Metrics metrics;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The icons' tool tips.
  bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                 const QModelIndex& index) override;

  // Draws one record into a row's rectangle; the list's own selection background is drawn by
  // paint() before.
  void paintRow(QPainter& painter, const QRect& rect, const QPalette& palette, const MessageRowView& row) const;
  // The rectangles of the attachment slot and of the slot the flag and the error icon share.
  struct Spots {
    QRect attachment;
    QRect finding;
  };
  Spots iconSpots(const QRect& rect, const MessageRowView& row) const;

  static QColor color(MessageRowView::Color color, const QPalette& palette);

 private:
  // The fonts and heights of the metrics, worked out again only when the metrics change.
  struct Measures {
    MessageRowView::Metrics metrics;
    QFont sender;
    QFont subject;
    QFont callout;
    int senderHeight = 0;
    int subjectHeight = 0;
    int previewHeight = 0;
    double senderAscent = 0;
    double calloutAscent = 0;
  };
  const Measures& measures() const;

  Content content_;
  mutable std::optional<Measures> measures_;
};

class MessageListViewController : public QWidget {
 public:
  explicit MessageListViewController(std::shared_ptr<MailboxModel> model, QWidget* parent = nullptr);
  ~MessageListViewController() override;

  const std::shared_ptr<MailboxModel>& model() const { return model_; }
  QListView* table() const { return table_; }
  ListHeaderView* header() const { return header_; }
  QLabel* noticeBar() const { return noticeBar_; }
  QLabel* progress() const { return progress_; }
  QLabel* empty() const { return empty_; }
  MessageRowDelegate* delegate() const { return delegate_; }
  const MessageRowView::Metrics& metrics() const { return delegate_->metrics; }

  // Told when the user selects a row, never when the pane selects one itself.
  std::function<void(std::int64_t)> onSelect;
  // Seconds on a steady clock, for the scroll speed.
  std::function<double()> clock;

  // Reloads every row; selects the kept row when it is listed (scrolling to it when asked),
  // else nothing.
  void reload(std::optional<std::int64_t> keeping, bool scroll);
  void renderHeader();
  // The notice bar and the progress line, then the header.
  void renderNotices();
  // Draws one row again when it is listed.
  void reloadRow(std::int64_t id);
  // Selects a listed row alone and scrolls it into view, telling nobody.
  void select(std::int64_t id);
  // Asks for the preview lines of the rows on screen and a few around them.
  void requestPreviews();

  // The dates' now, locale and zone the rows are drawn with.
  void setDates(MessageRowView::Dates dates);

  // A live scroll runs from a press on the scroller, or the first move, to the release, or a
  // short pause after the last move.
  void liveScrollStarted();
  void liveScrollEnded();
  void visibleRowsMayHaveChanged();
  bool isScrollingFast();
  bool isLiveScrolling() const { return liveScrolling_; }

  // The row id at a list position, none outside the list.
  std::optional<std::int64_t> idAt(int position) const;
  std::optional<int> positionOf(std::int64_t id) const;

  static constexpr int scrollPauseMilliseconds = 150;

 private:
  class Rows;

  void selectionChanged();
  void valueChanged();
  MessageRowView content(int position, bool emphasized) const;

  std::shared_ptr<MailboxModel> model_;
  ListHeaderView* header_;
  QLabel* noticeBar_;
  QLabel* progress_;
  QListView* table_;
  QLabel* empty_;
  Rows* rows_;
  MessageRowDelegate* delegate_;
  QTimer* scrollPause_;
  std::optional<MessageRowView::Dates> dates_;
  bool reloading_ = false;
  bool liveScrolling_ = false;
  ScrollSpeed speed_;
};

}  // namespace letterwise
