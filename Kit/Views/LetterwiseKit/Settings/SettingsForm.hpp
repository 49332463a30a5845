#pragma once

// The pieces every settings pane is built from: a two-column form of labelled rows 600 wide,
// small grey help texts, links and buttons, status lines in three tones, the lock sign beside
// a setting an administrator forces, and the ring that shows the user a control another pane
// sent them to.

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace letterwise {

// One row of the form's grid, kept by a pane that hides or shows it later.
struct SettingsRow {
  QLabel* label = nullptr;     // none for a row without label text
  QWidget* content = nullptr;  // the row's views, stacked
  int index = 0;               // the grid row

  void setVisible(bool visible) const;
};

class SettingsForm {
 public:
  static constexpr int width = 600;
  static constexpr int labelColumnWidth = 150;

  SettingsForm();
  ~SettingsForm();
  SettingsForm(const SettingsForm&) = delete;
  SettingsForm& operator=(const SettingsForm&) = delete;

  // Labels right-aligned in column 0, the controls leading in column 1.
  QGridLayout* grid() const { return grid_; }
  // The pane's whole content: the grid and, below it, the full-width rows. Owned by the form
  // until a window takes it.
  QWidget* view() const { return view_; }

  // The views stack in column 1, 6 apart; the label stands on the first text line of the first.
  SettingsRow addRow(std::optional<std::string> label, const std::vector<QWidget*>& views);
  // Below the grid, full width: a separator 60 narrower than the form, then the views in a row.
  void addResetRow(const std::vector<QWidget*>& views);

  // Small grey wrapping text, at most 400 wide, not selectable.
  static QLabel* help(std::string_view text);
  // A borderless button drawn as a link, small; its accessible name is its title.
  static QPushButton* link(std::string_view title, std::function<void()> action = {});
  static QPushButton* button(std::string_view title, std::function<void()> action = {});

 private:
  QWidget* view_;
  QVBoxLayout* stack_;
  QGridLayout* grid_;
};

// An icon and a one-line text in one of three tones; one accessible element named by its text.
class StatusView : public QWidget {
 public:
  enum class Tone { good, neutral, off };

  StatusView(std::string_view text, Tone tone, QWidget* parent = nullptr);

  void set(std::string_view text, Tone tone);
  QString text() const;
  Tone tone() const { return tone_; }
  QLabel* icon() const { return icon_; }
  QLabel* label() const { return label_; }

  static std::string_view symbol(Tone tone);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void paintIcon();

  QLabel* icon_;
  QLabel* label_;
  Tone tone_ = Tone::neutral;
};

// The lock sign beside a control an administrator forces.
class ManagedLockView : public QWidget {
 public:
  static constexpr std::string_view text = "Managed by your organization";

  explicit ManagedLockView(QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void paintIcon();

  QLabel* icon_;
};

// A ring around a control that fades away by itself; clicks pass through it to the control.
class HighlightRing : public QWidget {
 public:
  static constexpr double seconds = 1.6;
  // Rings are found by this name (the class has no meta-object of its own).
  static constexpr std::string_view objectName = "HighlightRing";

  // Rings `control` once, drawn in `container` (an ancestor of it) above everything else.
  // Returns the ring, which deletes itself when its fade ends.
  static HighlightRing* show(QWidget* control, QWidget* container);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  explicit HighlightRing(QWidget* parent);
};

// System green, darker in the light appearance.
QColor systemGreen(const QPalette& palette);

}  // namespace letterwise
