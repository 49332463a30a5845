/*
 * Builds one checkable button per segment and keeps them exclusive by hand, with selected_ as the
 * record of the choice. A click and a call to setSelectedSegment both end in the loop that
 * rechecks the buttons, but only the click goes on to onChoose. An index is a position in
 * buttons_, which is filled in the constructor and not reordered afterwards, so the index each
 * click handler captures stays right.
 */
#include <QHBoxLayout>
#include <QPushButton>

#include "LetterwiseKit/Platform/SegmentedControl.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"

namespace letterwise {

SegmentedControl::SegmentedControl(const std::vector<Segment>& segments, Size size, QWidget* parent)
    : QWidget(parent), size_(size) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  const QFont font = qtFont(size == Size::small ? TextStyle::small : TextStyle::body);
  for (const auto& segment : segments) {
    auto* button = new QPushButton(QString::fromStdString(segment.label), this);
    button->setCheckable(true);
    button->setFont(font);
    button->setToolTip(QString::fromStdString(segment.toolTip));
    button->setEnabled(segment.enabled);
    // Taken before the push_back below, so the first button gets 0 and each handler holds its own
    // button's place.
    const int index = static_cast<int>(buttons_.size());
    // clicked comes from the reader (or a click() standing for one), never from setChecked.
    connect(button, &QPushButton::clicked, this, [this, index] { chose(index); });
    row->addWidget(button);
    buttons_.push_back(button);
  }
}

void SegmentedControl::setSelectedSegment(int index) {
  // With three segments, 2 selects the last, while 3 becomes -1, which matches no button and
  // unchecks them all.
  selected_ = index >= 0 && index < count() ? index : -1;
  for (int i = 0; i < count(); ++i) buttons_[static_cast<std::size_t>(i)]->setChecked(i == selected_);
}

void SegmentedControl::setSize(Size size) {
  if (size == size_) return;
  size_ = size;
  const QFont font = qtFont(size == Size::small ? TextStyle::small : TextStyle::body);
  for (auto* button : buttons_) button->setFont(font);
  updateGeometry();
}

bool SegmentedControl::isSegmentEnabled(int index) const {
  // The range test stands first so that a bad index never reaches the vector; it reads as
  // disabled.
  return index >= 0 && index < count() && buttons_[static_cast<std::size_t>(index)]->isEnabled();
}

void SegmentedControl::setSegmentEnabled(int index, bool enabled) {
  if (index >= 0 && index < count()) buttons_[static_cast<std::size_t>(index)]->setEnabled(enabled);
}

QString SegmentedControl::label(int index) const {
  return index >= 0 && index < count() ? buttons_[static_cast<std::size_t>(index)]->text() : QString();
}

QString SegmentedControl::toolTip(int index) const {
  return index >= 0 && index < count() ? buttons_[static_cast<std::size_t>(index)]->toolTip() : QString();
}

void SegmentedControl::setRefusesFocus(bool refuses) {
  // The buttons are widgets with a focus policy of their own, so setting the control's alone would
  // leave them in the Tab order.
  setFocusPolicy(refuses ? Qt::NoFocus : Qt::TabFocus);
  for (auto* button : buttons_) button->setFocusPolicy(refuses ? Qt::NoFocus : Qt::StrongFocus);
}

QPushButton* SegmentedControl::segmentButton(int index) const {
  return index >= 0 && index < count() ? buttons_[static_cast<std::size_t>(index)] : nullptr;
}

// A checkable button flips itself before clicked arrives, so reselecting also restores the check
// mark a repeated click took away. The selection is settled before onChoose runs, so the owner
// already reads the new one there.
void SegmentedControl::chose(int index) {
  // A click on the selected segment leaves it selected, as in any exclusive control.
  setSelectedSegment(index);
  if (onChoose) onChoose(index);
}

}  // namespace letterwise
