/*
 * Shows how the application treats the network, remote images and links, and lets the user decide
 * on automatic update checks. build() makes the rows once; render() then words all but the fixed
 * image row from the managed preferences and the user's defaults. A click on the check box is
 * stored first, then passed to the updater, then rendered, so the pane shows the resulting policy
 * and not just the click.
 */
#include "LetterwiseKit/Settings/PrivacySettingsPane.hpp"

#include <QVBoxLayout>

#include "LetterwiseKit/Links/LinkPolicy.hpp"
#include "LetterwiseKit/Platform/LinuxWording.hpp"
#include "LetterwiseKit/Platform/QtText.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"
#include "LetterwiseKit/Settings/SettingsWidgets.hpp"
#include "LetterwiseKit/Settings/UpdateWords.hpp"

namespace letterwise {

PrivacySettingsPane::PrivacySettingsPane(std::shared_ptr<const ManagedPreferenceReader> managed,
                                         UserSettings defaults, std::weak_ptr<UpdateControlling> updates)
    : SettingsPane("Privacy & Security", "hand.raised"),
      managed_(std::move(managed)),
      defaults_(std::move(defaults)),
      updates_(std::move(updates)) {}

void PrivacySettingsPane::build() {
  network_ = new StatusView("No network access", StatusView::Tone::good);
  networkHelp_ = SettingsForm::help("");
  form().addRow("Network:", {network_, networkHelp_});

  images_ = new StatusView("Never loaded", StatusView::Tone::good);
  form().addRow("Remote images:", {images_, SettingsForm::help("Senders can’t tell that you opened a message.")});

  links_ = new StatusView("", StatusView::Tone::neutral);
  linksLock_ = new ManagedLockView;
  linksHelp_ = SettingsForm::help("");
  form().addRow("Links:", {links_, linksLock_, linksHelp_});

  automaticChecks_ = new QCheckBox(qtText(UpdateWords::checkbox));
  automaticChecks_->setFont(qtFont(TextStyle::body));
  // clicked isn't sent by setChecked(), so render() can set the box without storing an answer.
  QObject::connect(automaticChecks_, &QCheckBox::clicked, this, [this] { toggledAutomaticChecks(); });
  QWidget* checks = checkboxWithHelp(automaticChecks_, onLinux(UpdateWords::checkboxHelp));
  // Takes the first label found inside the wrapper as the help text; another label added there
  // could be picked up instead.
  updatesHelp_ = checks->findChild<QLabel*>();
  updatesLock_ = new ManagedLockView;
  form().addRow(std::string(UpdateWords::settingsRow), {checks, updatesLock_});
}

void PrivacySettingsPane::render() {
  if (!isViewLoaded()) return;
  if (LinkPolicy::managed(*managed_).openingDisabled) {
    links_->set("Opening turned off", StatusView::Tone::off);
    linksHelp_->setText(QStringLiteral("You can still copy a link’s address."));
    linksLock_->show();
  } else {
    links_->set("Ask before opening", StatusView::Tone::good);
    linksHelp_->setText(QStringLiteral("The whole address is shown first."));
    linksLock_->hide();
  }

  // Made afresh on each render, so an answer stored a moment ago is taken into account.
  const UpdatePolicy policy(defaults_, *managed_);
  const auto words = UpdateWords::network(policy);
  network_->set(words.status, StatusView::Tone::good);
  networkHelp_->setText(qtText(words.help));

  // When checks are disabled the box is clear and locked, whatever the user answered. The lock and
  // its help text go by disabledByOrganization instead.
  automaticChecks_->setChecked(!policy.checksDisabled && policy.automatic == true);
  automaticChecks_->setEnabled(!policy.checksDisabled);
  updatesLock_->setVisible(policy.disabledByOrganization);
  updatesHelp_->setText(
      qtText(policy.disabledByOrganization ? UpdateWords::managedHelp : onLinux(UpdateWords::checkboxHelp)));
  contentChanged();
}

void PrivacySettingsPane::toggledAutomaticChecks() {
  const bool automatic = automaticChecks_->isChecked();
  // Stored before the updater is told, so the new answer is already in place if it reads the
  // defaults during that call.
  storeQuietly([&] { UpdatePolicy::storeAnswer(automatic, defaults_); });
  if (auto updater = updates_.lock()) updater->automaticChecksChanged(automatic);
  render();
}

}  // namespace letterwise
