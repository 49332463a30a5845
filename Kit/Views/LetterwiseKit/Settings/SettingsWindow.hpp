#pragma once

// The settings window: the panes as tabs in a toolbar over the selected pane, which the window
// fits itself to. It remembers the last pane and its own place, and lets one pane send the
// user to a control on another. The host builds it once and keeps it: closing only hides it.

#include <QActionGroup>
#include <QLabel>
#include <QStackedWidget>
#include <QToolBar>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Settings/Store/UserSettings.hpp"
#include "LetterwiseKit/Settings/SettingsGeometry.hpp"
#include "LetterwiseKit/Settings/SettingsPane.hpp"

namespace letterwise {

// A toolbar of exclusive tabs, icon above title, over the panes' views. A pane's view is built
// when its tab is first selected.
class SettingsTabViewController {
 public:
  explicit SettingsTabViewController(const std::vector<SettingsPane*>& panes);

  QWidget* view() const { return view_; }
  QToolBar* toolbar() const { return toolbar_; }
  QStackedWidget* stack() const { return stack_; }
  QAction* tab(int index) const;

  int selectedIndex() const { return selected_; }
  // Shows the pane at `index` (building its view on first use); tells onSelect when `report`.
  void setSelectedIndex(int index, bool report);

  // The user, or select(title:), chose a tab.
  std::function<void(SettingsPane&)> onSelect;

 private:
  std::vector<SettingsPane*> panes_;
  QWidget* view_;
  QToolBar* toolbar_;
  QStackedWidget* stack_;
  QActionGroup* group_;
  std::vector<QAction*> tabs_;
  int selected_ = -1;
};

class SettingsWindowController {
 public:
  static constexpr std::string_view frameName = "LetterwiseSettings";
  static constexpr std::string_view tabKey = "SettingsSelectedTab";
  // Used as the window's title when the pane has none.
  static constexpr std::string_view untitled = "Settings";

  SettingsWindowController(std::vector<std::unique_ptr<SettingsPane>> panes, UserSettings defaults);
  ~SettingsWindowController();
  SettingsWindowController(const SettingsWindowController&) = delete;
  SettingsWindowController& operator=(const SettingsWindowController&) = delete;

  const std::vector<std::unique_ptr<SettingsPane>>& panes() const { return panes_; }
  SettingsTabViewController& tabs() { return *tabs_; }
  QWidget* window() const { return window_.get(); }
  SettingsPane& selectedPane() const;
  // The window's own status line under the panes: what became of a settings file that could
  // not be read. Hidden while there is nothing to say.
  QLabel* noticeLine() const { return notice_; }

  // Selects the first pane of that title; nothing when no pane has it.
  void select(std::string_view title);
  // Selects the pane of that title and shows the control on it.
  void reveal(SettingsControl control, std::string_view title);
  // Renders every pane whose view is built, in tab order.
  void render();
  // Moves the window beside `other` when it covers it and the screen has room (where windows
  // may be placed at all).
  void stayClearOf(const QWidget& other);
  // stayClearOf(other) now and again each time `other` moves or changes size, until the user
  // first presses a key or a button in either window: a window manager places a window only
  // after it is shown, so where `other` stands is known late.
  void stayClearOfUntilPlaced(QWidget& other);

  // How the window takes a new frame (content rectangle, top-left based): at once, or with a
  // short animation. Replaceable so that tests see what was asked.
  std::function<void(QWidget* window, const SettingsRect& frame, bool animated)> setFrame = applyFrame;
  static void applyFrame(QWidget* window, const SettingsRect& frame, bool animated);

 private:
  SettingsPane* pane(std::string_view title) const;
  void selectionStep(SettingsPane& pane, bool animate);
  void fit(SettingsPane& pane, bool animate);
  void saveFrame();
  void showNotice(const std::string& sentence);

  std::vector<std::unique_ptr<SettingsPane>> panes_;
  UserSettings defaults_;
  std::unique_ptr<QWidget> window_;
  std::unique_ptr<SettingsTabViewController> tabs_;
  QLabel* notice_ = nullptr;
  int noticeListener_ = 0;
  bool savesFrame_ = false;
  // Callbacks handed out hold this weakly.
  std::shared_ptr<SettingsWindowController*> self_;
};

}  // namespace letterwise

#include "LetterwiseKit/Settings/Store/ManagedSettings.hpp"

namespace letterwise {

class EmlChoiceModel;
class SuppressibleWarnings;
class UpdateControlling;

// The four panes in their order, General, Mail Files, Preview and Privacy & Security, in one
// window. `ownDomain` is the application's bundle identifier, where the body view may be forced.
std::unique_ptr<SettingsWindowController> standardSettingsWindow(
    std::shared_ptr<EmlChoiceModel> choice, std::shared_ptr<const ManagedPreferenceReader> managed,
    const SuppressibleWarnings& warnings, UserSettings defaults, std::weak_ptr<UpdateControlling> updates);

}  // namespace letterwise
