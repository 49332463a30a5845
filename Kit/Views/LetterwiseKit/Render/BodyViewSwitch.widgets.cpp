/*
 * Makes a small segmented control from the offered views and turns a chosen index back into a
 * view. Segments are added in the order of the offered list, so segment 1 stands for offered[1].
 */
#include "LetterwiseKit/Render/BodyViewSwitch.hpp"

namespace letterwise {

SegmentedControl* makeSwitch(const BodyViewPreference& preference, std::function<void(BodyView)> onChoose,
                             QWidget* parent) {
  std::vector<SegmentedControl::Segment> segments;
  for (BodyView view : preference.offered)
    segments.push_back({std::string(title(view)), std::string(toolTip(view)), true});
  auto* control = new SegmentedControl(segments, SegmentedControl::Size::small, parent);
  control->setAccessibleName(
      QString::fromUtf8(BodyViewPreference::switchAccessibilityLabel.data(),
                        static_cast<qsizetype>(BodyViewPreference::switchAccessibilityLabel.size())));
  control->setSelectedSegment(-1);
  if (onChoose) {
    // The handler keeps its own copy of the list, so the control can outlive the preference it was
    // made from.
    control->onChoose = [offered = preference.offered, onChoose = std::move(onChoose)](int index) {
      if (index >= 0 && static_cast<std::size_t>(index) < offered.size())
        onChoose(offered[static_cast<std::size_t>(index)]);
    };
  }
  return control;
}

}  // namespace letterwise
