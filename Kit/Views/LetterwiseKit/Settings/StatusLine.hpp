#pragma once

// A pane's one short, transient line of feedback next to its controls: words while something
// runs, a check mark and "Changed" that fade away after a success, and for a failure a popover
// at the control concerned with the sentence and, behind "Details", what the system reported.
// An outcome the user dismissed, or saw fade away, is never shown again for its identity.

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "LetterwiseKit/Settings/StatusLineKind.hpp"

namespace letterwise {

// The content of a failure popover: the sentence and, when there is one, what the system
// reported behind a "Details" disclosure, selectable so that it can be copied for support.
class FailureView : public QWidget {
 public:
  static constexpr int width = 332;

  FailureView(std::string_view text, std::optional<std::string> detail, QWidget* parent = nullptr);

  QLabel* message() const { return message_; }
  QLabel* details() const { return details_; }
  QToolButton* detailsButton() const { return detailsButton_; }
  bool offersDetails() const { return !disclosure_->isHidden(); }

  // Shows the details exactly while the disclosure is on, then tells onResize.
  void toggleDetails();
  // A click on the "Details" label flips the disclosure.
  void clickedDetailsLabel();

  std::function<void()> onResize;
  // The user pressed Escape.
  std::function<void()> onDismiss;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* message_;
  QLabel* details_;
  QToolButton* detailsButton_;
  QLabel* detailsLabel_;
  QWidget* disclosure_;
};

// What Qt lacks: a small frameless window that points at a control and goes away when the user
// clicks elsewhere or presses Escape. It stands above its anchor, or below when there is no room.
class Popover : public QWidget {
 public:
  explicit Popover(QWidget* content);
  ~Popover() override;

  QWidget* content() const { return content_; }
  // Sizes the popover to its content's fitting size.
  void fitContent();
  // Places the popover at `anchor` and shows it with the focus on its content.
  void showAt(QWidget* anchor);
  // Closes without telling onClose: a close that is not the user's.
  void closeQuietly();

  // Told once when the popover closes for any other reason (the user's dismissal).
  std::function<void(Popover*)> onClose;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* content_;
  bool closed_ = false;
};

class StatusLine {
 public:
  using Kind = StatusLineKind;

  static constexpr int width = 78;
  static constexpr std::string_view changed = "Changed";
  static constexpr int announcementPriority = 90;

  // Wraps the pane's text field (a help-styled label).
  explicit StatusLine(QLabel* field);
  ~StatusLine();
  StatusLine(const StatusLine&) = delete;
  StatusLine& operator=(const StatusLine&) = delete;

  QLabel* field() const { return field_; }
  QLabel* check() const { return check_; }
  // The check mark and the field; the pane places it. Made on first use.
  QWidget* view();

  // `id` names the outcome; without one the sentence does.
  void show(const std::string& sentence, const std::string& words, const std::optional<std::string>& detail, Kind kind,
            const std::optional<std::string>& id = std::nullopt);
  // The pane goes away: close a shown popover without counting it as dismissed, and forget
  // which failure was presented, so that it is presented again when the pane returns.
  void controlWillLeaveTheScreen();
  // The popover closed by the user's hand.
  void popoverDidClose(Popover* closed);
  // The failure view of the shown popover, if any.
  FailureView* failure() const;
  Popover* popover() const { return popover_; }

  // Fades `view` out over `seconds` (at once when not above 0), then completes.
  static void fade(QWidget* view, double seconds, std::function<void()> completion);

  // The view a failure popover points at; the pane sets it.
  std::function<QWidget*()> anchor = [] { return nullptr; };
  double holdSeconds = 3.0;
  double fadeSeconds = 0.4;
  double announceDelaySeconds = 0.5;
  // Every timer goes through it.
  std::function<void(double seconds, std::function<void()> block)> schedule;
  // Announces a sentence to assistive technologies for an element.
  std::function<void(QObject* element, const std::string& sentence, int priority)> post;
  std::function<bool()> reduceMotion;
  std::function<void(QWidget* view, double seconds, std::function<void()> completion)> animateOut = fade;
  // Shows a popover at an anchor; false when it could not be shown.
  std::function<bool(Popover* popover, QWidget* anchor)> present;

  // Whether the line is shown (the check mark and the words), as the pane sees it.
  bool isShowing() const;
  bool isCheckShown() const;

 private:
  struct Current {
    std::string text;
    Kind kind;
    std::string key;
  };

  void presentFailure(const std::string& sentence, const std::optional<std::string>& detail, const std::string& key);
  void closeQuietly();
  void setShown(bool view, bool check);
  void announce(const std::string& sentence);
  void setToolTip(const std::string& sentence);

  QLabel* field_;
  QLabel* check_;
  QPointer<QWidget> view_;
  QPointer<Popover> popover_;
  std::optional<Current> current_;
  std::optional<std::string> dismissed_;
  std::optional<std::string> presented_;
  int generation_ = 0;
  double viewOpacity_ = 0;
  double checkOpacity_ = 0;
  // Blocks scheduled through the default schedule hold this weakly, so they do nothing once the
  // line is gone.
  std::shared_ptr<StatusLine*> self_;
};

}  // namespace letterwise
