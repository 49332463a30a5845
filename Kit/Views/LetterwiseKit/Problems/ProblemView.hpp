#pragma once

// The panel shown in place of a message that cannot be shown: a headline, the reason, the next
// step when there is one, a button per remedy the owner supports, and Details, which reveals
// what the system reported, for support. The owner shows a user message, sets onAction, and
// gives the panel the height fit(width) asks for.

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "LetterwiseKit/Problems/MessageProblem.hpp"
#include "LetterwiseKit/Problems/ProblemDetails.hpp"

class QLabel;
class QPushButton;
class QHBoxLayout;
class QSpacerItem;
class QVBoxLayout;

namespace letterwise {

class ProblemView : public QWidget {
 public:
  explicit ProblemView(QWidget* parent = nullptr);
  using QWidget::show;

  // Replaces every text and the action buttons; Details start hidden again.
  void show(const UserMessage& message);
  // The height the panel needs at that width, in whole points; the panel takes the width.
  int fit(int width);

  QLabel* headline() const { return headline_; }
  QLabel* reason() const { return reason_; }
  QLabel* nextStep() const { return nextStep_; }
  ProblemDetails* details() const { return details_; }
  QPushButton* detailsButton() const { return detailsButton_; }
  // Named by the actions' raw values.
  const std::vector<QPushButton*>& actionButtons() const { return actionButtons_; }
  QWidget* buttonRow() const { return buttons_; }
  const std::optional<UserMessage>& shown() const { return shown_; }

  // Without it the panel offers no action buttons.
  std::function<void(UserMessage::Action)> onAction;

  // What a press of an action button does: its name must be one of the actions' raw values.
  void acted(const QPushButton& button);

 private:
  void toggleDetails(bool on);

  QLabel* headline_;
  QLabel* reason_;
  QLabel* nextStep_;
  ProblemDetails* details_;
  QPushButton* detailsButton_;
  std::vector<QPushButton*> actionButtons_;
  QWidget* buttons_;
  QHBoxLayout* buttonLayout_;
  QVBoxLayout* stack_;
  QSpacerItem* afterNextStep_;
  std::optional<UserMessage> shown_;
};

}  // namespace letterwise
