#pragma once

// Which application handles .eml files: the one that opens them on a double-click and the one
// whose preview the Space bar shows, as two status lines, one button to give both to Letterwise
// and one to give them back, and the finer controls for each half under "Advanced". The pane
// only shows the .eml choice model and hands the user's clicks to it.

#include <QComboBox>
#include <QShortcut>
#include <QToolButton>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "LetterwiseKit/Settings/Store/UserSettings.hpp"
#include "LetterwiseKit/Settings/EmlChoice.hpp"
#include "LetterwiseKit/Settings/SettingsPane.hpp"
#include "LetterwiseKit/Settings/StatusLine.hpp"
#include "LetterwiseKit/Settings/SuppressibleWarnings.hpp"

namespace letterwise {

// A small busy indicator of our own, 16 by 16, hidden while stopped.
class BusySpinner : public QWidget {
 public:
  explicit BusySpinner(QWidget* parent = nullptr);
  void start();
  void stop();
  bool isAnimating() const { return timer_ != 0; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  int timer_ = 0;
  int step_ = 0;
};

// The popup of the Space bar preview that the Mail Files and Preview panes share. Its items
// carry "letterwise", "mail", and "unknown" for the disabled placeholder.
namespace SpaceBarPreviewPopUp {

QComboBox* make(std::function<void(QComboBox*)> action);
BusySpinner* makeSpinner();
void render(QComboBox* popup, const EmlChoiceModel& choice);
std::optional<EmlChoiceModel::Previews> chosen(const QComboBox* popup);
// Whether the spinner turns: while a switch waits, or is checked again after a time-out.
bool spins(const EmlChoiceModel& choice);
// The short words of the status line while a request waits.
std::string progressWords(const EmlChoiceModel& choice);
// The status line's identity: the switch model's request number, when there is a switch.
std::optional<std::string> statusIdentity(const EmlChoiceModel& choice);
// The action both panes give the popup: a real click, a value, then the model.
void choose(EmlChoiceModel& choice, QObject* sender);

// The whole row both panes show: the popup, its spinner, and what says why it cannot change.
struct Row {
  QComboBox* popUp = nullptr;
  BusySpinner* spinner = nullptr;
  ManagedLockView* lock = nullptr;
  QLabel* noHelper = nullptr;
};
Row makeRow(std::function<void(QComboBox*)> action);
void renderRow(const Row& row, const EmlChoiceModel& choice);

}  // namespace SpaceBarPreviewPopUp

// The explanation shown before the system default changes: go on or not, and whether the box
// "Don’t show this again" was ticked.
struct ExplanationAnswer {
  bool proceed = false;
  bool dontShowAgain = false;
};

class MailFilesSettingsPane : public SettingsPane {
 public:
  static constexpr std::string_view advancedKey = "SettingsMailFilesAdvancedShown";

  MailFilesSettingsPane(std::shared_ptr<EmlChoiceModel> choice, SuppressibleWarnings warnings, UserSettings defaults);
  ~MailFilesSettingsPane() override;

  void render() override;
  QWidget* view(SettingsControl control) override;

  // Replaceable, so that tests answer for the user. Takes the application the change is for.
  std::function<ExplanationAnswer(const std::string& target)> presentExplanation;
  static ExplanationAnswer askWithDialog(const std::string& target, QWidget* parent);
  static std::string explanationTitle();
  static std::string explanationText(const std::string& target);

  void useLetterwise(QObject* sender);
  void useMail(QObject* sender);
  void choseDoubleClick(QObject* sender);
  void choseSpaceBarPreview(QObject* sender);
  void toggleAdvanced();
  void clickedAdvancedLabel();

  StatusView* opensStatus() const { return opensStatus_; }
  StatusView* previewStatus() const { return previewStatus_; }
  QPushButton* useLetterwiseButton() const { return useLetterwise_; }
  QPushButton* useMailButton() const { return useMail_; }
  QLabel* choiceHelp() const { return choiceHelp_; }
  QLabel* splitNote() const { return splitNote_; }
  StatusLine* statusLine() const { return statusLine_.get(); }
  QToolButton* advancedToggle() const { return advancedToggle_; }
  QComboBox* doubleClickPopUp() const { return doubleClickPopUp_; }
  QComboBox* previewPopUp() const { return preview_.popUp; }
  BusySpinner* previewSpinner() const { return preview_.spinner; }
  ManagedLockView* previewLock() const { return preview_.lock; }
  QLabel* previewNoHelper() const { return preview_.noHelper; }
  const std::vector<SettingsRow>& advancedRows() const { return advancedRows_; }

 protected:
  void build() override;
  void viewWillDisappear() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool explainDialog(const std::string& target);
  QWidget* failureAnchor() const;

  std::shared_ptr<EmlChoiceModel> choice_;
  SuppressibleWarnings warnings_;
  UserSettings defaults_;
  StatusView* opensStatus_ = nullptr;
  StatusView* previewStatus_ = nullptr;
  QPushButton* useLetterwise_ = nullptr;
  QPushButton* useMail_ = nullptr;
  QWidget* choiceButtons_ = nullptr;
  QLabel* choiceHelp_ = nullptr;
  QLabel* splitNote_ = nullptr;
  std::unique_ptr<StatusLine> statusLine_;
  QWidget* statuses_ = nullptr;
  QToolButton* advancedToggle_ = nullptr;
  QLabel* advancedLabel_ = nullptr;
  std::vector<SettingsRow> advancedRows_;
  QComboBox* doubleClickPopUp_ = nullptr;
  SpaceBarPreviewPopUp::Row preview_;
};

// The preview alone: which application previews .eml files, the double-click application shown
// read-only with a way to change it on the Mail Files pane, and the fixed facts about .msg files.
class QuickLookSettingsPane : public SettingsPane {
 public:
  explicit QuickLookSettingsPane(std::shared_ptr<EmlChoiceModel> choice);
  ~QuickLookSettingsPane() override;

  void render() override;
  void choseSpaceBarPreview(QObject* sender);
  void showDoubleClick();

  QComboBox* previewPopUp() const { return preview_.popUp; }
  BusySpinner* previewSpinner() const { return preview_.spinner; }
  ManagedLockView* previewLock() const { return preview_.lock; }
  QLabel* previewNoHelper() const { return preview_.noHelper; }
  StatusLine* statusLine() const { return statusLine_.get(); }
  QLabel* msgNote() const { return msgNote_; }
  StatusView* opensStatus() const { return opensStatus_; }
  QPushButton* changeDoubleClick() const { return changeDoubleClick_; }

 protected:
  void build() override;
  void viewWillDisappear() override;

 private:
  std::shared_ptr<EmlChoiceModel> choice_;
  SpaceBarPreviewPopUp::Row preview_;
  std::unique_ptr<StatusLine> statusLine_;
  QLabel* msgNote_ = nullptr;
  StatusView* opensStatus_ = nullptr;
  QPushButton* changeDoubleClick_ = nullptr;
};

}  // namespace letterwise
