#pragma once

// The mailbox window's central widget and its one drop target: it takes drags that carry local
// files, reports when such a drag enters and leaves, hands the dropped paths to its owner, and
// outlines itself while a drag is over it. No widget inside it accepts a file drag, so every
// one arrives here.

#include <QWidget>
#include <filesystem>
#include <functional>
#include <vector>

class QMimeData;

namespace letterwise {

class DropContainerView : public QWidget {
 public:
  static constexpr double outlineInset = 3;
  static constexpr double outlineRadius = 8;
  static constexpr double outlineWidth = 3;

  explicit DropContainerView(QWidget* parent = nullptr);

  // The local files a drag carries, in its order; other URLs are left out.
  static std::vector<std::filesystem::path> urls(const QMimeData* data);

  std::function<void(const std::vector<std::filesystem::path>&)> onDrop;
  std::function<void(bool)> onTargetChange;
  // Whether the drop outline may be drawn at all.
  bool drawsOutline = true;
  bool isTargeted() const { return isTargeted_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void setTargeted(bool targeted);

  bool isTargeted_ = false;
};

}  // namespace letterwise
