/*
 * Carries out the commands of the Help menu and the actions that the update schedule asks for.
 * Dialogs are made over whatever window is in front at that moment, found through the callback
 * given to the constructor. Launches and opened files are reported to the schedule, whose returned
 * actions go through carryOut; an answered question is stored and reported back, which can bring
 * further actions. The schedule reads its policy through updatePolicy, from the same settings the
 * answer is written to.
 */
#include "AppHelp.hpp"

#include <QDesktopServices>
#include <QDialog>
#include <QUrl>
#include <filesystem>

#include "LetterwiseKit/About/AboutPanel.hpp"
#include "LetterwiseKit/About/AppIcon.hpp"
#include "LetterwiseKit/Help/HelpActions.hpp"
#include "LetterwiseKit/Help/HelpLinks.hpp"
#include "LetterwiseKit/Help/KeyboardShortcutsSheet.hpp"
#include "LetterwiseKit/Help/PromptDialog.hpp"
#include "LetterwiseKit/Help/UninstallGuidance.hpp"
#include "LetterwiseKit/Settings/UpdateWords.hpp"

namespace letterwise {

UserSettings AppHelp::withRegisteredDefaults(UserSettings defaults) {
  defaults.registerDefaults({{UpdatePolicy::disableKey, true}});
  return defaults;
}

// The schedule's callback holds this and reads defaults_ and managed_, so those are declared, and
// thus initialised, before schedule_. updatePolicy dereferences managed_, which therefore must not
// be null.
AppHelp::AppHelp(UserSettings defaults, std::shared_ptr<const ManagedPreferenceReader> managed,
                 std::function<QWidget*()> frontWindow)
    : defaults_(std::move(defaults)),
      managed_(std::move(managed)),
      frontWindow_(std::move(frontWindow)),
      schedule_([this] { return updatePolicy(); }) {}

AppHelp::~AppHelp() = default;

void AppHelp::userGuide() const { HelpActions::openGuide(HelpLinks::userGuidePage, front()); }

void AppHelp::adminGuide() const { HelpActions::openGuide(HelpLinks::adminGuidePage, front()); }

void AppHelp::contactSupport() const {
  const auto version = AppIcon::bundle().info.string("CFBundleShortVersionString");
  HelpActions::contactSupport(HelpLinks::SupportFacts::ofThisProcess(version.value_or("")), front());
}

void AppHelp::keyboardShortcuts() const { KeyboardShortcutsSheet::present(front()); }

void AppHelp::acknowledgements() {
  // Made on first use and then kept, so asking again shows the same window.
  if (!acknowledgements_) acknowledgements_ = std::make_unique<AcknowledgementsWindowController>(AppIcon::bundle());
  acknowledgements_->show();
}

void AppHelp::about() const { AboutPanel::show(front()); }

QDialog* AppHelp::uninstall(const std::optional<std::string>& script) const {
  const std::string text = script ? std::string(UninstallGuidance::informativeText()) + "\n\n" + *script
                                  : std::string(UninstallGuidance::noScriptText);
  std::vector<std::string> buttons{std::string(UninstallGuidance::closeButtonTitle)};
  // With a script the reveal button is index 0 and close is 1; without one close is index 0. That
  // is why the handler below tests the script before the index.
  if (script) buttons.insert(buttons.begin(), std::string(UninstallGuidance::revealButtonTitle()));
  QDialog* dialog = PromptDialog::make(std::string(UninstallGuidance::messageText), text, buttons, front());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The script is captured by value: the dialog finishes after this method has returned, when the
  // reference may no longer be valid.
  QObject::connect(dialog, &QDialog::finished, dialog, [script](int result) {
    if (!script || PromptDialog::buttonIndex(result) != 0) return;
    // Opens the folder that holds the script, not the script: "/opt/x/remove.sh" opens "/opt/x".
    auto folder = std::filesystem::path(*script).parent_path();
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
  });
  if (front())
    dialog->open();
  else
    dialog->show();
  return dialog;
}

void AppHelp::checkForUpdates() const {
  QDialog* dialog = PromptDialog::make(std::string(UpdateWords::menuTitle),
                                       "Letterwise on Linux is kept up to date by your distribution’s package manager.",
                                       {"OK"}, front());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

UpdatePolicy AppHelp::updatePolicy() const { return UpdatePolicy(defaults_, *managed_); }

void AppHelp::launched() { carryOut(schedule_.launched()); }

void AppHelp::fileOpened() { carryOut(schedule_.fileOpened()); }

void AppHelp::carryOut(const std::vector<UpdateSchedule::Action>& actions) {
  for (const auto& action : actions) {
    if (action.kind == UpdateSchedule::Action::Kind::start) {
      updater_.automaticChecksChanged(action.automatic);
      continue;
    }
    QDialog* question =
        PromptDialog::make(std::string(UpdateWords::askTitle), std::string(UpdateWords::askBody),
                           {std::string(UpdateWords::askYes), std::string(UpdateWords::askNo)}, front());
    question->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(question, &QDialog::finished, question, [this](int result) {
      auto index = PromptDialog::buttonIndex(result);
      // A dialog closed without either button stores nothing and tells the schedule nothing, so
      // the question stays unanswered.
      if (index != 0 && index != 1) return;
      // Stored before the schedule hears of it, so a policy it reads while handling the answer is
      // made after the write. The handler uses this, so AppHelp has to outlive the question.
      UpdatePolicy::storeAnswer(index == 0, defaults_);
      carryOut(schedule_.answered(index == 0));
    });
    question->open();
  }
}

}  // namespace letterwise
