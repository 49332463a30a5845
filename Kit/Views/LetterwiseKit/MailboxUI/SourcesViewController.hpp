#pragma once

// The left pane of a mailbox window: the tree of everything opened into the window, each node
// with its icon, its name and the number of messages at or below it, under an "All messages"
// item while two or more sources are open. Choosing an item goes to the window controller
// through onSelect; the pane never observes the model, and reloads when the controller says.
//
// An item's identity is its node index plus 1 (0 for "All messages"), held as the index's
// internal id, so the tree keeps its items, expansion and selection across reloads.

#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "LetterwiseKit/Mailbox/MailboxModel.hpp"

namespace letterwise {

// Draws one item: its icon and name as the tree does, its count right-aligned in small digits.
class SourceCell : public QStyledItemDelegate {
 public:
  static constexpr int countRole = Qt::UserRole + 1;  // the count as shown, empty below 1

  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class SourcesViewController : public QWidget {
 public:
  explicit SourcesViewController(std::shared_ptr<MailboxModel> model, QWidget* parent = nullptr);
  ~SourcesViewController() override;

  const std::shared_ptr<MailboxModel>& model() const { return model_; }
  QTreeView* outline() const { return outline_; }

  // Told when the user chooses an item: its node, none for "All messages".
  std::function<void(std::optional<std::int64_t>)> onSelect;

  // Shows the model's sources again, every item expanded, and selects the model's selected
  // node (or "All messages" for none) without telling onSelect.
  void reload();

  // The item of an index: a node, or SourcesTree::allMessages; none for no item.
  std::optional<std::int64_t> itemAt(const QModelIndex& index) const;
  // The index of an item shown in the tree; invalid when it is not shown.
  QModelIndex indexOf(std::int64_t item) const;

 private:
  class Items;

  void selectionChanged();

  std::shared_ptr<MailboxModel> model_;
  QTreeView* outline_;
  Items* items_;
  bool reloading_ = false;
};

}  // namespace letterwise
