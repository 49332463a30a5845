#pragma once

// A row of exclusive segments, each with a label, a tool tip and an enabled state, of which at
// most one is selected (-1: none). The owner hears only the reader's choices: selecting a
// segment in code tells nobody.

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QPushButton;

namespace letterwise {

class SegmentedControl : public QWidget {
 public:
  // Regular segments take the body size (13), small ones the small size (11).
  enum class Size { regular, small };
  struct Segment {
    std::string label;
    std::string toolTip;
    bool enabled = true;
  };

  explicit SegmentedControl(const std::vector<Segment>& segments, Size size = Size::regular, QWidget* parent = nullptr);

  int count() const { return static_cast<int>(buttons_.size()); }
  int selectedSegment() const { return selected_; }
  // -1 or an index out of range selects none.
  void setSelectedSegment(int index);
  bool isSegmentEnabled(int index) const;
  void setSegmentEnabled(int index, bool enabled);
  QString label(int index) const;
  QString toolTip(int index) const;
  Size size() const { return size_; }
  // Sets the segments' text size; the control's size hint follows.
  void setSize(Size size);
  // A control that refuses focus is left out of the Tab order and never takes a click's focus.
  void setRefusesFocus(bool refuses);

  // The segment the reader chose.
  std::function<void(int)> onChoose;

  QPushButton* segmentButton(int index) const;

 private:
  void chose(int index);

  std::vector<QPushButton*> buttons_;
  int selected_ = -1;
  Size size_;
};

}  // namespace letterwise
