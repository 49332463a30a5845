/*
 * Shows three everyday settings and a reset button, and stores what the user picks. build makes
 * the widgets and ties them to the handlers; render fills them with the values in force and
 * disables those an administrator has set. A handler writes the new value and calls render only if
 * that fails, which puts the control back to what is really stored. render returns early until the
 * view is loaded, since the widget pointers are null before build.
 */
#include "LetterwiseKit/Settings/GeneralSettingsPane.hpp"

#include <QVBoxLayout>

#include "LetterwiseKit/MailboxUI/OpenFilesIn.hpp"
#include "LetterwiseKit/Platform/LinuxWording.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"
#include "LetterwiseKit/Platform/QtText.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"
#include "LetterwiseKit/Settings/IncludeSubfolders.hpp"
#include "LetterwiseKit/Settings/ManagedSetting.hpp"
#include "LetterwiseKit/Settings/SettingsWidgets.hpp"

namespace letterwise {

GeneralSettingsPane::GeneralSettingsPane(UserSettings defaults, std::shared_ptr<const ManagedPreferenceReader> managed,
                                         SuppressibleWarnings warnings, std::optional<std::string> ownDomain)
    : SettingsPane("General", "gearshape"),
      defaults_(std::move(defaults)),
      managed_(std::move(managed)),
      warnings_(std::move(warnings)),
      ownDomain_(std::move(ownDomain)) {}

// Made afresh for each use from the same settings and forced values, so the list of views, the
// value shown, the lock and the write all follow one set of rules.
BodyViewPreference GeneralSettingsPane::bodyViews() const {
  return BodyViewPreference(defaults_, managed_, {BodyView::formatted, BodyView::plainText}, ownDomain_);
}

void GeneralSettingsPane::build() {
  openFilesIn_ = new QComboBox;
  openFilesIn_->setFont(qtFont(TextStyle::body));
  // Each item carries the choice's toString form as data beside its title. render finds the item
  // by that data and choseOpenFilesIn reads the choice back from it, so the titles can change
  // freely.
  for (OpenFilesIn choice : allCases<OpenFilesIn>())
    openFilesIn_->addItem(qtText(letterwise::title(choice)), qtText(toString(choice)));
  openFilesIn_->setAccessibleName(QStringLiteral("Open files in"));
  // activated comes from the user's choice and not from setCurrentIndex, so render can fill the
  // box without storing anything.
  QObject::connect(openFilesIn_, &QComboBox::activated, this, [this] { choseOpenFilesIn(); });
  openFilesInLock_ = new ManagedLockView;
  form().addRow("Open files in:", {openFilesIn_, SettingsForm::help("For files you open while a window is open."),
                                   openFilesInLock_});

  subfolders_ = new QCheckBox(QStringLiteral("Include subfolders"));
  subfolders_->setFont(qtFont(TextStyle::body));
  // clicked, unlike toggled, is not sent by setChecked, so render does not set off a write.
  QObject::connect(subfolders_, &QCheckBox::clicked, this, [this] { toggledSubfolders(); });
  subfoldersLock_ = new ManagedLockView;
  form().addRow("Opening a folder:",
                {checkboxWithHelp(subfolders_, "Open Folder… also looks in the folders inside."), subfoldersLock_});

  showEmailsAs_ = new QComboBox;
  showEmailsAs_->setFont(qtFont(TextStyle::body));
  for (BodyView view : bodyViews().offered) showEmailsAs_->addItem(qtText(letterwise::title(view)), qtText(preferenceValue(view)));
  showEmailsAs_->setAccessibleName(QStringLiteral("Show emails as"));
  QObject::connect(showEmailsAs_, &QComboBox::activated, this, [this] { choseShowEmailsAs(); });
  showEmailsAsLock_ = new ManagedLockView;
  form().addRow("Show emails as:",
                {showEmailsAs_,
                 SettingsForm::help(onLinux("In Letterwise’s windows. The Space bar preview remembers its own.")),
                 showEmailsAsLock_});

  resetWarnings_ = SettingsForm::button("Reset All Warnings", [this] { resetAllWarnings(); });
  form().addResetRow({resetWarnings_, SettingsForm::help("Shows explanations you hid again.")});
}

void GeneralSettingsPane::render() {
  if (!isViewLoaded()) return;
  // A locked control shows the value in force, the administrator's.
  const OpenFilesIn openIn = OpenFilesInSetting::stored(defaults_, managed_.get());
  // findData gives -1 for a value that is not in the list; max turns this into 0, the first item,
  // where -1 would leave the box blank.
  openFilesIn_->setCurrentIndex(std::max(0, openFilesIn_->findData(qtText(toString(openIn)))));
  const bool openLocked = isManaged(ManagedSetting::openFilesIn, *managed_);
  openFilesIn_->setEnabled(!openLocked);
  openFilesInLock_->setVisible(openLocked);

  subfolders_->setChecked(OpenFolderSetting::includesSubfolders(defaults_, managed_.get()));
  const bool subfoldersLocked = isManaged(ManagedSetting::includeSubfolders, *managed_);
  subfolders_->setEnabled(!subfoldersLocked);
  subfoldersLock_->setVisible(subfoldersLocked);

  const auto views = bodyViews();
  showEmailsAs_->setCurrentIndex(std::max(0, showEmailsAs_->findData(qtText(preferenceValue(views.settingsDefault())))));
  const bool viewLocked = views.isManaged();
  showEmailsAs_->setEnabled(!viewLocked);
  showEmailsAsLock_->setVisible(viewLocked);

  // The button can be pressed only while some explanation is hidden.
  resetWarnings_->setEnabled(warnings_.anySuppressed());
  contentChanged();
}

void GeneralSettingsPane::choseOpenFilesIn() {
  // Data that names no choice ends here, and nothing is written.
  const auto chosen = fromString<OpenFilesIn>(openFilesIn_->currentData().toString().toStdString());
  if (!chosen) return;
  if (!storeQuietly([&] { OpenFilesInSetting::store(*chosen, defaults_); })) render();
}

void GeneralSettingsPane::toggledSubfolders() {
  const bool include = subfolders_->isChecked();
  if (!storeQuietly([&] { IncludeSubfolders::store(include, defaults_); })) render();
}

void GeneralSettingsPane::choseShowEmailsAs() {
  const auto view = bodyViewFromPreferenceValue(showEmailsAs_->currentData().toString().toStdString());
  if (!view) return;
  if (!storeQuietly([&] { bodyViews().setDefault(*view); })) render();
}

// Unlike the other handlers, renders after success too, because the button must go grey once
// nothing is hidden any more.
void GeneralSettingsPane::resetAllWarnings() {
  storeQuietly([&] { warnings_.resetAll(); });
  render();
}

}  // namespace letterwise
