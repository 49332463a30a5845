/*
 * Shows the opened sources as a tree and reports which one the user chooses. The item model reads
 * nodes from the mailbox model as they stand, but keeps the top-level list and each node's row
 * from its last reset, so reload() must follow a change to the tree's shape. An index carries just
 * its item's id, from which the item model finds the parent, the children and the cell to show.
 * reload() resets, expands and selects again under a flag that keeps selectionChanged() from
 * reporting those steps as choices.
 */
#include "LetterwiseKit/MailboxUI/SourcesViewController.hpp"

#include <QApplication>
#include <QItemSelectionModel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "LetterwiseKit/MailboxUI/MailboxPanes.hpp"
#include "LetterwiseKit/Platform/SymbolIcon.hpp"
#include "LetterwiseKit/Platform/TextColors.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"

namespace letterwise {

namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// The system fonts' digits are of one width already, so counts line up down the column.
QFont countFont() { return qtFont(TextStyle::small); }

}  // namespace

// ---- The tree's item model ----

class SourcesViewController::Items : public QAbstractItemModel {
 public:
  explicit Items(const MailboxModel& model, QObject* parent) : QAbstractItemModel(parent), model_(model) {}

  // The shift keeps the unsigned id from going negative: item -1 becomes 0 and node 4 becomes 5;
  // itemOf() undoes it.
  static quintptr idOf(std::int64_t item) { return static_cast<quintptr>(item + 1); }
  static std::int64_t itemOf(quintptr id) { return static_cast<std::int64_t>(id) - 1; }

  // Rebuilds each shown item's row under its parent.
  void resetAll() {
    // Between the begin and end calls the view gives up its old indexes, so rows and top-level
    // list change as one step.
    beginResetModel();
    rowOf_.assign(model_.nodes().size(), -1);
    const std::vector<std::int64_t> top = SourcesTree::children(model_.roots(), model_.nodes(), std::nullopt);
    // "All messages" has a negative item and no place in the table, so it is skipped.
    for (std::size_t i = 0; i < top.size(); ++i)
      if (top[i] >= 0) rowOf_[static_cast<std::size_t>(top[i])] = static_cast<int>(i);
    // A node with children 5 and 6 gives them rows 0 and 1. These rows must agree with the order
    // SourcesTree::children() answers, because index() uses that order and parent() uses this
    // table.
    for (const SourceNode& node : model_.nodes())
      for (std::size_t i = 0; i < node.children.size(); ++i) {
        const std::int64_t child = node.children[i];
        // A child number outside the node list is passed over, as it would write outside the
        // table.
        if (child >= 0 && child < static_cast<std::int64_t>(rowOf_.size()))
          rowOf_[static_cast<std::size_t>(child)] = static_cast<int>(i);
      }
    topLevel_ = top;
    endResetModel();
  }

  // The invalid index stands for the tree's root and gets the list kept at the last reset; other
  // parents are looked up in the model on each call.
  std::vector<std::int64_t> childrenOf(const QModelIndex& parent) const {
    if (!parent.isValid()) return topLevel_;
    return SourcesTree::children(model_.roots(), model_.nodes(), itemOf(parent.internalId()));
  }

  // A row or column that does not exist gives an invalid index, which is Qt's way of saying there
  // is no such item.
  QModelIndex index(int row, int column, const QModelIndex& parent) const override {
    if (column != 0 || row < 0) return {};
    const std::vector<std::int64_t> children = childrenOf(parent);
    if (row >= static_cast<int>(children.size())) return {};
    return createIndex(row, 0, idOf(children[static_cast<std::size_t>(row)]));
  }

  // An invalid result means the item is at the top level, as for "All messages" and a node without
  // a parent. The parent's index needs the parent's own row, which the table gives without a
  // search of its siblings.
  QModelIndex parent(const QModelIndex& child) const override {
    if (!child.isValid()) return {};
    const std::int64_t item = itemOf(child.internalId());
    if (item < 0 || item >= static_cast<std::int64_t>(model_.nodes().size())) return {};
    const std::optional<std::int64_t> parentNode = model_.nodes()[static_cast<std::size_t>(item)].parent;
    // Checked against the table, not the node list, since the table has the size of the last
    // reset.
    if (!parentNode || *parentNode < 0 || *parentNode >= static_cast<std::int64_t>(rowOf_.size())) return {};
    return createIndex(rowOf_[static_cast<std::size_t>(*parentNode)], 0, idOf(*parentNode));
  }

  int rowCount(const QModelIndex& parent) const override {
    // By Qt's convention only the first column has children.
    if (parent.column() > 0) return 0;
    return static_cast<int>(childrenOf(parent).size());
  }
  int columnCount(const QModelIndex&) const override { return 1; }
  // Lets the view decide on an expansion arrow without building the list of children.
  bool hasChildren(const QModelIndex& parent) const override {
    if (!parent.isValid()) return !topLevel_.empty();
    return SourcesTree::isExpandable(model_.nodes(), itemOf(parent.internalId()));
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    // Built anew for each role asked, so nothing shown is cached here and names and counts come
    // from the model's present state.
    const SourcesTree::Cell cell = SourcesTree::cell(model_, itemOf(index.internalId()));
    switch (role) {
      case Qt::DisplayRole:
        return qt(cell.name);
      case Qt::DecorationRole:
        return symbolIcon(cell.symbol, qtColor(ColorToken::secondaryLabel, nullptr));
      case Qt::ToolTipRole:
        return qt(cell.toolTip);
      case Qt::AccessibleTextRole:
        return qt(cell.accessibilityLabel);
      case SourceCell::countRole:
        return qt(cell.countText);
      default:
        return {};
    }
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
  }

 private:
  const MailboxModel& model_;
  std::vector<std::int64_t> topLevel_;
  std::vector<int> rowOf_;  // per node: its row under its parent, -1 when not shown
};

// ---- SourceCell ----

// One item drawn once over its whole width, its name cut short before the count: a second
// drawing of the selection beside the count showed as a seam, or as a stray letter of the name.
void SourceCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // A copy, since the option is const and the name in it may be cut short below.
  QStyleOptionViewItem item = option;
  initStyleOption(&item, index);
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  const QString count = index.data(countRole).toString();
  QRect countRect;
  if (!count.isEmpty()) {
    const QFont font = countFont();
    const int width = QFontMetrics(font).horizontalAdvance(count);
    // QRect's right() is the last pixel inside, hence the 1. In a row 200 wide from 0, a count 18
    // wide starts at 199 + 1 - 6 - 18 = 176, leaving 6 pixels free at the right.
    countRect = QRect(option.rect.right() + 1 - 6 - width, option.rect.top(), width, option.rect.height());
    // The style keeps a margin inside the text's rectangle on each side.
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // Leaves 6 pixels between name and count: with the count at 176, the text at 40 and a margin
    // of 3, the name has 127. In a very narrow pane the room stops at 0 instead of going negative.
    const int room = std::max(0, countRect.left() - 6 - text.left() - margin);
    item.text = item.fontMetrics.elidedText(item.text, Qt::ElideRight, room);
  }
  // Draws ground, selection, icon and name together; the count must come after it or the ground
  // would cover it.
  style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
  if (count.isEmpty()) return;
  // The view uses the same painter for other rows, so the font and pen set here must not leak into
  // them.
  painter->save();
  painter->setFont(countFont());
  // On a selected row the count takes the highlight's text colour, to stay readable on the
  // selection.
  painter->setPen(option.state.testFlag(QStyle::State_Selected) ? option.palette.color(QPalette::HighlightedText)
                                                                : qtColor(ColorToken::secondaryLabel, &option.palette));
  painter->drawText(countRect, Qt::AlignRight | Qt::AlignVCenter, count);
  painter->restore();
}

QSize SourceCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  // At least 24 pixels high, but a larger font can still make the row taller.
  size.setHeight(std::max(size.height(), 24));
  return size;
}

// ---- SourcesViewController ----

SourcesViewController::SourcesViewController(std::shared_ptr<MailboxModel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  items_ = new Items(*model_, this);
  outline_ = new QTreeView(this);
  outline_->setHeaderHidden(true);
  outline_->setModel(items_);
  // A view does not own its delegate, so the delegate is made the view's child and goes with it.
  outline_->setItemDelegate(new SourceCell(outline_));
  outline_->setSelectionMode(QAbstractItemView::SingleSelection);
  outline_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  outline_->setFrameShape(QFrame::NoFrame);
  // Lets the view measure one row and use that height for all, so items must not differ in height.
  outline_->setUniformRowHeights(true);
  outline_->setIconSize(QSize(16, 16));
  outline_->setIndentation(14);
  outline_->setAccessibleName("Sources");
  // A source list: the window's colour behind the items.
  outline_->setAutoFillBackground(false);
  {
    QPalette palette = outline_->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    outline_->setPalette(palette);
  }
  // Must come after setModel(), which gives the view a new selection model; a connection to an
  // earlier one would hear nothing.
  QObject::connect(outline_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                   [this] { selectionChanged(); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(outline_);
}

SourcesViewController::~SourcesViewController() = default;

// An index of another model is refused, because its internal id would mean something else.
std::optional<std::int64_t> SourcesViewController::itemAt(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != items_) return std::nullopt;
  return Items::itemOf(index.internalId());
}

QModelIndex SourcesViewController::indexOf(std::int64_t item) const {
  // Walk down from the top: the item's ancestors, then the item.
  std::vector<std::int64_t> chain{item};
  if (item >= 0) {
    const auto& nodes = model_->nodes();
    if (item >= static_cast<std::int64_t>(nodes.size())) return {};
    // Parents are put in front, so node 7 under 3 under 0 gives the chain 0, 3, 7. "All messages"
    // has no ancestors and is a chain of one.
    for (auto up = nodes[static_cast<std::size_t>(item)].parent; up; up = nodes[static_cast<std::size_t>(*up)].parent)
      chain.insert(chain.begin(), *up);
  }
  QModelIndex at;
  for (std::int64_t step : chain) {
    const std::vector<std::int64_t> children = items_->childrenOf(at);
    auto found = std::find(children.begin(), children.end(), step);
    // A step missing from its parent's children means the item is not shown, as with "All
    // messages" while the tree leaves it out.
    if (found == children.end()) return {};
    at = items_->index(static_cast<int>(found - children.begin()), 0, at);
  }
  return at;
}

void SourcesViewController::reload() {
  // The reset and the new selection both can change the selection; without the flag they would
  // come back to the window controller as user choices.
  reloading_ = true;
  items_->resetAll();
  // A reset drops the view's expansion, so it is made again before the selection.
  outline_->expandAll();
  const QModelIndex selected = indexOf(model_->selectedNode().value_or(SourcesTree::allMessages));
  // Sets the current item and the selection together, so the arrow keys go on from the selected
  // row. An item not in the tree leaves nothing selected.
  if (selected.isValid())
    outline_->selectionModel()->setCurrentIndex(selected, QItemSelectionModel::ClearAndSelect);
  else
    outline_->selectionModel()->clearSelection();
  reloading_ = false;
}

void SourcesViewController::selectionChanged() {
  if (reloading_) return;
  const QModelIndexList selected = outline_->selectionModel()->selectedIndexes();
  // An emptied selection is not a choice and is not reported; an empty answer in onSelect stands
  // for "All messages" alone.
  if (selected.isEmpty()) return;
  const std::optional<std::int64_t> item = itemAt(selected.front());
  if (!item || !onSelect) return;
  // The negative item of "All messages" becomes no node; a real node passes through unchanged.
  onSelect(*item < 0 ? std::nullopt : item);
}

}  // namespace letterwise
