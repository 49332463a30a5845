#pragma once

// Small pieces the settings panes share beyond the form kit.

#include <QAbstractButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <string_view>

namespace letterwise {

// A checkbox with its help text under it, indented to the box's title.
QWidget* checkboxWithHelp(QAbstractButton* box, std::string_view help);

// Runs a write of settings; false when the system refused it (the control then shows again
// what is stored).
bool storeQuietly(const std::function<void()>& write);

// A row of views side by side, centred vertically, `spacing` apart, not growing sideways.
QWidget* settingsGroup(std::initializer_list<QWidget*> views, int spacing = 8);

}  // namespace letterwise
