#pragma once

// The small switch between the three body views. The preference record stays free of widgets;
// the switch is made from it here.

#include <QWidget>
#include <functional>

#include "LetterwiseKit/Platform/SegmentedControl.hpp"
#include "LetterwiseKit/Render/BodyView.hpp"

namespace letterwise {

// One small segment per offered view, labelled with its title and carrying its tool tip, with
// no segment selected (its owner selects the view it shows); onChoose hears the reader's picks.
SegmentedControl* makeSwitch(const BodyViewPreference& preference, std::function<void(BodyView)> onChoose,
                             QWidget* parent = nullptr);

}  // namespace letterwise
