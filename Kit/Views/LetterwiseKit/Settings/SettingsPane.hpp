#pragma once

// One pane of the settings window. Its widget is built the first time the window shows it:
// build() makes the controls, the form's view becomes the pane's view, then render() shows the
// current state, so no control is ever seen before it holds its value.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "LetterwiseKit/Settings/SettingsControl.hpp"
#include "LetterwiseKit/Settings/SettingsForm.hpp"

namespace letterwise {

class SettingsPane : public QObject {
 public:
  // `title` is the pane's tab label and its identity: the window finds and stores panes by it.
  SettingsPane(std::string title, std::string symbolName);
  ~SettingsPane() override;

  const std::string& title() const { return title_; }
  const std::string& symbolName() const { return symbolName_; }
  SettingsForm& form() { return form_; }

  // The pane's view (the form's), built on first use.
  QWidget* widget();
  bool isViewLoaded() const { return loaded_; }

  // Sets every control from the models and settings the pane shows.
  virtual void render() {}
  // The view that shows `control` in this pane, or none.
  virtual QWidget* view(SettingsControl control);

  // Re-measures the pane after it showed or hid rows or texts; tells onSizeChange when the
  // fitting height changed.
  void contentChanged();
  // Shows the user a control with a ring, after opening whatever hides it.
  void highlight(SettingsControl control);

  // Told when the fitting height changed; the window sets it.
  std::function<void(SettingsPane&)> onSizeChange;
  // Asks the window to go to the pane of that title and show the control.
  std::function<void(const std::string& title, SettingsControl control)> onReveal;

  double lastHeight() const { return lastHeight_; }
  QWidget* highlighted() const { return highlighted_; }

  // The fitting height of the pane's view at its fixed width.
  int fittingHeight() const;

 protected:
  // Makes the controls and adds them to the form.
  virtual void build() {}
  // The pane's view is leaving the screen.
  virtual void viewWillDisappear() {}

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::string title_;
  std::string symbolName_;
  SettingsForm form_;
  bool loaded_ = false;
  double lastHeight_ = 0;
  QPointer<QWidget> highlighted_;
};

}  // namespace letterwise
