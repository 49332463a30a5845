/*
 * Builds and runs the settings controls for which application opens .eml files and which one
 * previews them, on two panes that work from an EmlChoiceModel. A handler turns the widget that
 * was used into a user click and passes it to the model; render() then reads the model back into
 * the widgets, so what is shown follows the model and not the last click. The Space bar preview
 * row is built, drawn and read by one set of functions for both panes. build() has to run before
 * render(), which returns at once while the view isn't loaded. A pending request locks the
 * controls that could start another.
 */
#include "LetterwiseKit/Settings/MailFilesSettingsPane.hpp"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <cmath>

#include "LetterwiseKit/Platform/LinuxWording.hpp"
#include "LetterwiseKit/Platform/TextColors.hpp"
#include "LetterwiseKit/Platform/QtText.hpp"
#include "LetterwiseKit/Platform/TextStyle.hpp"
#include "LetterwiseKit/Settings/SettingsWidgets.hpp"

namespace letterwise {

namespace {

using Previews = EmlChoiceModel::Previews;

// A pending change of the .eml handler locks the Space bar pop-up as well as the double-click
// controls, so neither can start a second change meanwhile.
bool doubleClickWaits(const EmlChoiceModel& choice) {
  return std::holds_alternative<EmlHandlingModel::Waiting>(choice.eml().request());
}

// Null both when there is no Quick Look switch and when its request isn't waiting, so callers can
// use it as a plain test. The pointer leads into the model's own request variant and must not be
// kept after that request changes.
const QuickLookSwitchModel::Waiting* switchWaiting(const EmlChoiceModel& choice) {
  const QuickLookSwitchModel* quickLook = choice.quickLook();
  return quickLook ? std::get_if<QuickLookSwitchModel::Waiting>(&quickLook->request()) : nullptr;
}

// QComboBox has no call to disable one entry, so this goes through the item model it uses by
// default. With another kind of model, or an index that has no item, nothing happens.
void setItemEnabled(QComboBox* popup, int index, bool enabled) {
  if (auto* model = qobject_cast<QStandardItemModel*>(popup->model()))
    if (QStandardItem* item = model->item(index)) item->setEnabled(enabled);
}

// "Opens in …": the double-click application by name.
std::pair<std::string, StatusView::Tone> opensWords(const EmlChoiceModel& choice) {
  // Held in a local because get_if returns a pointer into it; the name is copied into the result
  // before the local goes away.
  const auto opens = choice.opens();
  if (const auto* other = std::get_if<EmlChoiceModel::OpensOther>(&opens)) return {other->name, StatusView::Tone::neutral};
  if (std::holds_alternative<EmlChoiceModel::OpensLetterwise>(opens)) return {"Letterwise", StatusView::Tone::good};
  return {"No app", StatusView::Tone::neutral};
}

void showStatusLine(StatusLine& line, const EmlChoiceModel::Status& status, const EmlChoiceModel& choice) {
  line.show(status.text, SpaceBarPreviewPopUp::progressWords(choice), status.detail, status.kind,
            SpaceBarPreviewPopUp::statusIdentity(choice));
}

QLabel* plainLabel(std::string_view text) {
  auto* label = new QLabel(qtText(text));
  label->setFont(qtFont(TextStyle::body));
  return label;
}

}  // namespace

// --- BusySpinner

BusySpinner::BusySpinner(QWidget* parent) : QWidget(parent) {
  // The spokes reach 7 from the centre and the round pen adds 0.8, so the drawing needs a radius
  // of 7.8 and just fits the 8 that 16 pixels give.
  setFixedSize(16, 16);
  hide();
}

// renderRow() calls this on each render while a switch runs, so a timer that is already going is
// kept; a second one would overwrite timer_ and could no longer be killed. Twelve steps of 80 ms
// make one turn in 960 ms.
void BusySpinner::start() {
  if (!timer_) timer_ = startTimer(80);
  show();
}

// Also called when nothing spins. Setting timer_ back to 0 is what lets start() make a new timer
// later.
void BusySpinner::stop() {
  if (timer_) killTimer(timer_);
  timer_ = 0;
  hide();
}

void BusySpinner::timerEvent(QTimerEvent*) {
  step_ = (step_ + 1) % 12;
  update();
}

void BusySpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(width() / 2.0, height() / 2.0);
  const QPalette current = palette();
  QColor colour = qtColor(ColorToken::secondaryLabel, &current);
  for (int spoke = 0; spoke < 12; ++spoke) {
    // The spoke just behind step_ is the strongest and the trail fades backwards from it. With
    // step_ at 3, spoke 2 gives 11 and an alpha of 1.0, spoke 1 gives 10 and about 0.93, and spoke
    // 3 gives 0 and 0.2. Adding 12 first keeps the remainder from going negative.
    colour.setAlphaF(0.2 + 0.8 * ((spoke + 12 - step_) % 12) / 11.0);
    painter.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(0, -3.5), QPointF(0, -7));
    // The same upright line is drawn each time and the painter turns under it; twelve turns of 30
    // degrees close the circle.
    painter.rotate(30);
  }
}

// --- SpaceBarPreviewPopUp

namespace SpaceBarPreviewPopUp {

// The second argument of addItem is the key that render() and chosen() go by, so the visible
// wording can change freely but the keys must match in all three places.
QComboBox* make(std::function<void(QComboBox*)> action) {
  auto* popup = new QComboBox;
  popup->setFont(qtFont(TextStyle::body));
  popup->addItem(QStringLiteral("Letterwise"), QStringLiteral("letterwise"));
  popup->addItem(qtText(onLinux("Apple Mail")), QStringLiteral("mail"));
  popup->setAccessibleName(qtText(onLinux("Space bar preview")));
  // activated comes from the user's choice and not from setCurrentIndex(), so render() can move
  // the selection without running the action. Naming the pop-up as context ends the connection
  // with it.
  if (action) QObject::connect(popup, &QComboBox::activated, popup, [popup, action] { action(popup); });
  return popup;
}

BusySpinner* makeSpinner() {
  auto* spinner = new BusySpinner;
  spinner->setAccessibleName(qtText(onLinux("Switching the Space bar preview")));
  return spinner;
}

void render(QComboBox* popup, const EmlChoiceModel& choice) {
  Previews value = choice.previews();
  // While a switch is pending the pop-up shows what was asked for, not what the model still
  // reports: a request for off shows Letterwise, any other shows Apple Mail.
  if (const auto* waiting = switchWaiting(choice))
    value = waiting->request == QLSwitchRequest::off ? Previews::letterwise : Previews::mail;
  // The “Not known” entry exists only while the value is unknown. Looking it up first keeps
  // repeated renders from inserting it twice.
  const int placeholder = popup->findData(QStringLiteral("unknown"));
  if (value == Previews::unknown) {
    if (placeholder < 0) {
      popup->insertItem(0, QStringLiteral("Not known"), QStringLiteral("unknown"));
      // Disabled so that it can be displayed but not picked; chosen() has no value for it either.
      setItemEnabled(popup, 0, false);
    }
    popup->setCurrentIndex(popup->findData(QStringLiteral("unknown")));
  } else {
    // Removal comes before the lookup because it shifts the other entries: Letterwise moves from
    // index 1 to 0 and Apple Mail from 2 to 1.
    if (placeholder >= 0) popup->removeItem(placeholder);
    popup->setCurrentIndex(
        popup->findData(value == Previews::letterwise ? QStringLiteral("letterwise") : QStringLiteral("mail")));
  }
  const QuickLookSwitchModel* quickLook = choice.quickLook();
  // The pop-up can be used only if there is a switch, the preview state is mailByDefault, the
  // switch is available and neither kind of request is waiting. The null test has to stay in
  // front, since a later condition dereferences quickLook.
  popup->setEnabled(quickLook && choice.eml().preview() == EmlHandlingModel::Preview::mailByDefault &&
                    quickLook->availability() == QuickLookSwitchModel::Availability::available &&
                    !doubleClickWaits(choice) && !switchWaiting(choice));
}

// Gives nullopt for the “Not known” placeholder and for a pop-up with no selection, and choose()
// then leaves the model alone.
std::optional<Previews> chosen(const QComboBox* popup) {
  const QString value = popup->currentData().toString();
  if (value == QStringLiteral("letterwise")) return Previews::letterwise;
  if (value == QStringLiteral("mail")) return Previews::mail;
  return std::nullopt;
}

// The spinner outlasts the waiting state: it also turns while the model still checks the result of
// a switch that timed out.
bool spins(const EmlChoiceModel& choice) {
  return choice.quickLook() && (switchWaiting(choice) || choice.quickLook()->checkingAfterTimeout());
}

// A waiting double-click change takes precedence when both requests are pending.
std::string progressWords(const EmlChoiceModel& choice) {
  if (doubleClickWaits(choice)) return "Waiting…";
  if (switchWaiting(choice)) return "Switching…";
  return "";
}

// Identifies the status by the number of the switch request, so two requests with the same wording
// still differ. Without a switch there is no number to give.
std::optional<std::string> statusIdentity(const EmlChoiceModel& choice) {
  if (!choice.quickLook()) return std::nullopt;
  return std::to_string(choice.quickLook()->requestNumber());
}

// The model changes only if userClick() yields a click and the sender is a combo box. Both panes
// render afterwards, which returns the pop-up to the model's value when nothing was accepted.
void choose(EmlChoiceModel& choice, QObject* sender) {
  const auto click = userClick(sender);
  auto* popup = qobject_cast<QComboBox*>(sender);
  if (!click || !popup) return;
  if (const auto value = chosen(popup)) choice.setPreview(*value, *click);
}

// The pop-up, spinner and lock are created without a parent, so the caller must put them into its
// form, as both build() methods do.
Row makeRow(std::function<void(QComboBox*)> action) {
  Row row;
  row.popUp = make(std::move(action));
  row.spinner = makeSpinner();
  row.lock = new ManagedLockView;
  row.noHelper = SettingsForm::help("This version of Letterwise can’t change it.");
  return row;
}

void renderRow(const Row& row, const EmlChoiceModel& choice) {
  render(row.popUp, choice);
  if (spins(choice))
    row.spinner->start();
  else
    row.spinner->stop();
  // At most one of the two explanations shows: the lock for a managed preview, the help text for a
  // build that can't switch. Any other value hides both.
  const auto lock = choice.previewLock();
  row.lock->setVisible(lock == EmlChoiceModel::PreviewLock::managed);
  row.noHelper->setVisible(lock == EmlChoiceModel::PreviewLock::notInThisBuild);
}

}  // namespace SpaceBarPreviewPopUp

// --- MailFilesSettingsPane

MailFilesSettingsPane::MailFilesSettingsPane(std::shared_ptr<EmlChoiceModel> choice, SuppressibleWarnings warnings,
                                             UserSettings defaults)
    : SettingsPane("Mail Files", "envelope"),
      choice_(std::move(choice)),
      warnings_(std::move(warnings)),
      defaults_(std::move(defaults)) {}

MailFilesSettingsPane::~MailFilesSettingsPane() = default;

std::string MailFilesSettingsPane::explanationTitle() { return std::string(onLinux("macOS will ask you to confirm")); }

// The target is joined in between two separately worded pieces. The opening quotation mark ends
// the first piece and the closing one starts the next, so edit them as a pair.
std::string MailFilesSettingsPane::explanationText(const std::string& target) {
  // The system asks nothing more on Linux, so the sentence stops where the Mac's goes on to
  // name its own dialog's button.
  return std::string(onLinux("Next, macOS shows its own dialog asking whether all .eml documents should open with “")) +
         target + "”.\n\n" +
         std::string(onLinux("You can change this back here at any time, or in Finder with File ▸ Get Info ▸ Open with."));
}

ExplanationAnswer MailFilesSettingsPane::askWithDialog(const std::string& target, QWidget* parent) {
  // The dialog belongs to the top-level window around the given widget, so it blocks that window;
  // with no parent it stands alone.
  QDialog dialog(parent ? parent->window() : nullptr);
  dialog.setWindowTitle(qtText(explanationTitle()));
  auto* column = new QVBoxLayout(&dialog);
  column->setContentsMargins(20, 20, 20, 16);
  column->setSpacing(12);
  auto* title = new QLabel(qtText(explanationTitle()));
  title->setFont(qtFont(TextStyle::body, FontWeight::semibold));
  auto* text = new QLabel(qtText(explanationText(target)));
  text->setWordWrap(true);
  text->setFont(qtFont(TextStyle::small));
  text->setMaximumWidth(360);
  auto* box = new QCheckBox(QStringLiteral("Don’t show this again"));
  column->addWidget(title);
  column->addWidget(text);
  column->addWidget(box);
  // The order is fixed: Cancel, then Continue, the default, at the trailing end.
  auto* buttons = new QHBoxLayout;
  auto* cancel = new QPushButton(QStringLiteral("Cancel"));
  auto* proceed = new QPushButton(QStringLiteral("Continue"));
  proceed->setDefault(true);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(proceed);
  column->addLayout(buttons);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  QObject::connect(proceed, &QPushButton::clicked, &dialog, &QDialog::accept);
  // exec() blocks until the user answers, and closing the dialog with Escape counts as Cancel. The
  // tick is read here because the box is destroyed with the dialog on return. It is reported even
  // after Cancel; explainDialog() decides whether it counts.
  const bool accepted = dialog.exec() == QDialog::Accepted;
  return {accepted, box->isChecked()};
}

void MailFilesSettingsPane::build() {
  QWidget* content = form().view();
  // A function set before build() is kept, so the question can be answered without the built-in
  // dialog.
  if (!presentExplanation)
    presentExplanation = [content](const std::string& target) { return askWithDialog(target, content); };

  useLetterwise_ = SettingsForm::button("Use Letterwise for .eml Files");
  QObject::connect(useLetterwise_, &QPushButton::clicked, this, [this] { useLetterwise(useLetterwise_); });
  // Only dialogs have default buttons in Qt: Return on the pane stands for a click.
  auto* returnKey = new QShortcut(QKeySequence(Qt::Key_Return), content);
  // Limits Return to moments when the focus is inside this pane, so the shortcut doesn't act for
  // the rest of the window.
  returnKey->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(returnKey, &QShortcut::activated, this, [this] {
    // click() refuses a disabled button but not a hidden one, so visibility has to be tested as
    // well.
    if (useLetterwise_->isVisible() && useLetterwise_->isEnabled()) useLetterwise_->click();
  });
  useMail_ = SettingsForm::button("");
  QObject::connect(useMail_, &QPushButton::clicked, this, [this] { useMail(useMail_); });
  choiceButtons_ = settingsGroup({useLetterwise_, useMail_});

  opensStatus_ = new StatusView("", StatusView::Tone::neutral);
  previewStatus_ = new StatusView("", StatusView::Tone::neutral);
  statusLine_ = std::make_unique<StatusLine>(SettingsForm::help(""));
  statuses_ = settingsGroup({opensStatus_, previewStatus_, statusLine_->view()}, 16);
  choiceHelp_ = SettingsForm::help(onLinux("Sets double-click and the Space bar preview. macOS asks to confirm."));
  splitNote_ = SettingsForm::help(onLinux("Quick Look’s “Open with” shows your double-click app."));
  form().addRow("For .eml files:", {statuses_, choiceButtons_, choiceHelp_, splitNote_});
  // The anchor is worked out when it is asked for, because the widget to point at changes with the
  // request and with the Advanced section.
  statusLine_->anchor = [this] { return failureAnchor(); };

  advancedToggle_ = new QToolButton;
  advancedToggle_->setCheckable(true);
  advancedToggle_->setAutoRaise(true);
  advancedToggle_->setArrowType(Qt::RightArrow);
  advancedToggle_->setAccessibleName(QStringLiteral("Advanced"));
  // clicked, unlike toggled, isn't sent by setChecked(). Code that opens the section itself
  // therefore doesn't come through toggleAdvanced().
  QObject::connect(advancedToggle_, &QToolButton::clicked, this, [this] { toggleAdvanced(); });
  advancedLabel_ = plainLabel("Advanced");
  // A QLabel has no click signal, so eventFilter() watches for the mouse release.
  advancedLabel_->installEventFilter(this);
  QWidget* disclosure = settingsGroup({advancedToggle_, advancedLabel_}, 4);
  disclosure->setContentsMargins(0, 4, 0, 0);
  form().addRow(std::nullopt, {disclosure});

  doubleClickPopUp_ = new QComboBox;
  doubleClickPopUp_->setFont(qtFont(TextStyle::body));
  doubleClickPopUp_->setAccessibleName(QStringLiteral("Double-click opens"));
  QObject::connect(doubleClickPopUp_, &QComboBox::activated, this, [this] { choseDoubleClick(doubleClickPopUp_); });
  preview_ = SpaceBarPreviewPopUp::makeRow([this](QComboBox* popup) { choseSpaceBarPreview(popup); });
  advancedRows_.push_back(form().addRow("Double-click opens:", {doubleClickPopUp_}));
  advancedRows_.push_back(
      form().addRow(std::string(onLinux("Space bar preview:")),
                    {settingsGroup({preview_.popUp, preview_.spinner}), preview_.lock, preview_.noHelper}));

  // A missing value, or one that isn't a boolean, leaves the section closed.
  const auto shown = defaults_.value(advancedKey);
  const bool open = shown && shown->is_bool() && shown->get_bool();
  advancedToggle_->setChecked(open);
  advancedToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
}

// Finds a widget that is on show to carry the failure. A handler change that wasn't applied points
// at the double-click pop-up, anything else at the preview pop-up. With Advanced closed both are
// hidden, so the buttons take over, and the status group does if those are hidden too.
QWidget* MailFilesSettingsPane::failureAnchor() const {
  QWidget* popup = std::holds_alternative<EmlHandlingModel::NotApplied>(choice_->eml().request())
                       ? static_cast<QWidget*>(doubleClickPopUp_)
                       : static_cast<QWidget*>(preview_.popUp);
  if (!advancedToggle_->isChecked()) popup = nullptr;
  if (popup) return popup;
  if (!choiceButtons_->isHidden()) return choiceButtons_;
  return statuses_;
}

void MailFilesSettingsPane::render() {
  if (!isViewLoaded()) return;
  const EmlChoiceModel& choice = *choice_;

  const auto [opensName, opensTone] = opensWords(choice);
  opensStatus_->set("Opens in " + opensName, opensTone);
  switch (choice.previews()) {
    case Previews::letterwise: previewStatus_->set("Preview: Letterwise", StatusView::Tone::good); break;
    case Previews::mail: previewStatus_->set(onLinux("Preview: Apple Mail"), StatusView::Tone::neutral); break;
    case Previews::unknown: previewStatus_->set("Preview: not known", StatusView::Tone::neutral); break;
  }

  useLetterwise_->setHidden(!choice.offersUseLetterwise());
  useMail_->setText(qtText(choice.useMailTitle()));
  useMail_->setHidden(!choice.offersUseMail());
  // isHidden() reports the flags set just above, even while the whole pane is off screen;
  // isVisible() would be false then and hide the group wrongly. This must stay after both
  // setHidden() calls.
  choiceButtons_->setHidden(useLetterwise_->isHidden() && useMail_->isHidden());
  splitNote_->setVisible(choice.state() == EmlChoiceModel::State::split && choice.previews() != Previews::unknown);

  showStatusLine(*statusLine_, choice.statusLine(), choice);

  const bool waits = doubleClickWaits(choice) || switchWaiting(choice);
  useLetterwise_->setEnabled(!waits);
  useMail_->setEnabled(!waits);
  doubleClickPopUp_->setEnabled(!waits);

  const bool open = advancedToggle_->isChecked();
  advancedToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
  for (const auto& row : advancedRows_) row.setVisible(open);

  // The entries depend on the current handler, so the list is rebuilt on each render. Neither
  // clearing nor selecting sends activated, so this doesn't lead back into choseDoubleClick().
  doubleClickPopUp_->clear();
  const auto& handler = choice.eml().handler();
  // With no handler the disabled “No app” entry takes index 0, which is the one the last branch
  // below selects.
  if (std::holds_alternative<EmlHandlingModel::None>(handler)) {
    doubleClickPopUp_->addItem(QStringLiteral("No app"), QStringLiteral("none"));
    setItemEnabled(doubleClickPopUp_, 0, false);
  }
  doubleClickPopUp_->addItem(QStringLiteral("Letterwise"), QStringLiteral("letterwise"));
  const auto* other = std::get_if<EmlHandlingModel::Other>(&handler);
  // One key, “other”, serves two cases: the application that opens the files now, or, while
  // Letterwise does, the one to go back to under returnName().
  if (choice.hasReturnTarget())
    doubleClickPopUp_->addItem(qtText(other ? other->name : choice.returnName()), QStringLiteral("other"));
  if (other)
    doubleClickPopUp_->setCurrentIndex(doubleClickPopUp_->findData(QStringLiteral("other")));
  else if (std::holds_alternative<EmlHandlingModel::Letterwise>(handler))
    doubleClickPopUp_->setCurrentIndex(doubleClickPopUp_->findData(QStringLiteral("letterwise")));
  else
    doubleClickPopUp_->setCurrentIndex(0);

  SpaceBarPreviewPopUp::renderRow(preview_, choice);
  contentChanged();
}

QWidget* MailFilesSettingsPane::view(SettingsControl control) {
  switch (control) {
    case SettingsControl::doubleClick:
      // The pop-up's row is hidden while Advanced is closed, so the section is opened before the
      // widget is handed out. setChecked() sends no click, which is why storing the state and
      // rendering are done here by hand.
      if (!advancedToggle_->isChecked()) {
        advancedToggle_->setChecked(true);
        storeQuietly([&] { defaults_.set(advancedKey, boost::json::value(true)); });
        render();
      }
      return doubleClickPopUp_;
    // The two buttons take turns depending on what the model offers, so the caller gets Use
    // Letterwise unless that one is hidden.
    case SettingsControl::emlChoice: return useLetterwise_->isHidden() ? useMail_ : useLetterwise_;
  }
  return nullptr;
}

void MailFilesSettingsPane::viewWillDisappear() {
  if (statusLine_) statusLine_->controlWillLeaveTheScreen();
}

// True means go on with the change. Once the warning is suppressed, that is the answer without
// asking.
bool MailFilesSettingsPane::explainDialog(const std::string& target) {
  if (warnings_.isSuppressed(SuppressibleWarning::macOSConfirmsHandlerChange)) return true;
  const ExplanationAnswer answer = presentExplanation ? presentExplanation(target) : ExplanationAnswer{};
  // The tick counts only together with Continue. After Cancel it is dropped, so the explanation
  // appears again next time.
  if (answer.proceed && answer.dontShowAgain)
    storeQuietly([&] { warnings_.suppress(SuppressibleWarning::macOSConfirmsHandlerChange); });
  return answer.proceed;
}

void MailFilesSettingsPane::useLetterwise(QObject* sender) {
  const auto click = userClick(sender);
  if (!click) return;
  // If Letterwise already opens the files, the handler doesn't change and there is no system
  // dialog to announce, so the question is skipped. The model is still told, as the button covers
  // the preview too.
  if (std::holds_alternative<EmlHandlingModel::Letterwise>(choice_->eml().handler()) || explainDialog("Letterwise"))
    choice_->useLetterwise(*click);
}

void MailFilesSettingsPane::useMail(QObject* sender) {
  const auto click = userClick(sender);
  if (!click) return;
  // Mirrors useLetterwise(): the explanation is needed only when the handler moves away from
  // Letterwise, and it names the application that takes over.
  if (std::holds_alternative<EmlHandlingModel::Letterwise>(choice_->eml().handler()) &&
      !explainDialog(choice_->returnName()))
    return;
  choice_->useMail(*click);
}

void MailFilesSettingsPane::choseDoubleClick(QObject* sender) {
  const auto click = userClick(sender);
  auto* popup = qobject_cast<QComboBox*>(sender);
  if (!click || !popup) return;
  const bool choseLetterwise = popup->currentData().toString() == QStringLiteral("letterwise");
  const bool handlesNow = std::holds_alternative<EmlHandlingModel::Letterwise>(choice_->eml().handler());
  // Only a real change goes further. Choosing Letterwise while it is the handler, or the other
  // entry while it isn't, asks nothing and sends nothing to the model.
  if (handlesNow && !choseLetterwise) {
    if (explainDialog(choice_->returnName())) choice_->setOpensInLetterwise(false, *click);
  } else if (!handlesNow && choseLetterwise) {
    if (explainDialog("Letterwise")) choice_->setOpensInLetterwise(true, *click);
  }
  // Qt has already moved the selection by now, so after Cancel this puts it back to the actual
  // handler.
  render();
}

void MailFilesSettingsPane::choseSpaceBarPreview(QObject* sender) {
  SpaceBarPreviewPopUp::choose(*choice_, sender);
  render();
}

void MailFilesSettingsPane::toggleAdvanced() {
  // The button has flipped before clicked is sent, so isChecked() is the new state.
  storeQuietly([&] { defaults_.set(advancedKey, boost::json::value(advancedToggle_->isChecked())); });
  render();
}

// Going through the button makes the label store and render exactly as the arrow does.
void MailFilesSettingsPane::clickedAdvancedLabel() { advancedToggle_->click(); }

bool MailFilesSettingsPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == advancedLabel_ && event->type() == QEvent::MouseButtonRelease) {
    clickedAdvancedLabel();
    // Ends the handling of this release; all other events go on to the base class.
    return true;
  }
  return SettingsPane::eventFilter(watched, event);
}

// --- QuickLookSettingsPane

namespace {
constexpr std::string_view msgPreviewNote =
    "Shown by the letterwise-preview command. File managers don’t preview them with Letterwise.";
}  // namespace

QuickLookSettingsPane::QuickLookSettingsPane(std::shared_ptr<EmlChoiceModel> choice)
    : SettingsPane(std::string(onLinux("Quick Look")), "eye"), choice_(std::move(choice)) {}

QuickLookSettingsPane::~QuickLookSettingsPane() = default;

void QuickLookSettingsPane::build() {
  preview_ = SpaceBarPreviewPopUp::makeRow([this](QComboBox* popup) { choseSpaceBarPreview(popup); });
  statusLine_ = std::make_unique<StatusLine>(SettingsForm::help(""));
  form().addRow(".eml files:", {settingsGroup({plainLabel(onLinux("Space bar preview:")), preview_.popUp,
                                               preview_.spinner, statusLine_->view()}),
                                preview_.lock, preview_.noHelper});
  QComboBox* anchor = preview_.popUp;
  // The pop-up stays in view on this pane, so unlike on the Mail Files pane one fixed anchor is
  // enough.
  statusLine_->anchor = [anchor] { return anchor; };

  changeDoubleClick_ = SettingsForm::link("Change in Mail Files…", [this] { showDoubleClick(); });
  opensStatus_ = new StatusView("", StatusView::Tone::neutral);
  form().addRow(std::nullopt, {settingsGroup({plainLabel("Double-click:"), opensStatus_, changeDoubleClick_})});
  // No file manager previews a file with Letterwise: the row says which preview there is.
  msgNote_ = SettingsForm::help(msgPreviewNote);
  form().addRow(".msg files:", {msgNote_});
  form().addRow(std::nullopt, {SettingsForm::help("Links and attachments open in the Letterwise app.")});
}

void QuickLookSettingsPane::render() {
  if (!isViewLoaded()) return;
  const EmlChoiceModel& choice = *choice_;
  SpaceBarPreviewPopUp::renderRow(preview_, choice);

  // Only the switch's own state: a double-click request shows on the Mail Files pane.
  const QuickLookSwitchModel* quickLook = choice.quickLook();
  const bool switchActive = quickLook && !std::holds_alternative<QuickLookSwitchModel::Idle>(quickLook->request());
  // With the switch idle or absent, an empty Status takes the place of the model's line, which may
  // be about the double-click request.
  const EmlChoiceModel::Status status = switchActive ? choice.statusLine() : EmlChoiceModel::Status{};
  showStatusLine(*statusLine_, status, choice);

  const auto [opensName, opensTone] = opensWords(choice);
  opensStatus_->set(opensName, opensTone);
}

void QuickLookSettingsPane::choseSpaceBarPreview(QObject* sender) {
  SpaceBarPreviewPopUp::choose(*choice_, sender);
  // Brings the pop-up back in step with the model, whether or not the choice was taken up.
  render();
}

void QuickLookSettingsPane::showDoubleClick() {
  // The string is the title MailFilesSettingsPane gives its base class, so change the two
  // together. With no onReveal set, the link does nothing.
  if (onReveal) onReveal("Mail Files", SettingsControl::doubleClick);
}

void QuickLookSettingsPane::viewWillDisappear() {
  if (statusLine_) statusLine_->controlWillLeaveTheScreen();
}

}  // namespace letterwise
