/*
 * Joins the double-click handler and the Space bar switch into one choice, computing each answer
 * afresh from the two models. A combined choice runs through use(): the double-click change is
 * requested first, and the preview switch it needs waits in pending_. The callback set up by
 * wire() sends that switch once the change is applied, or drops it if the change was not made.
 * Both models report through the same onChange, so a listener can read everything again after
 * either one moves. The switch model may be null, and the code tests for that before using it.
 */
#include "LetterwiseKit/Settings/EmlChoice.hpp"

#include "LetterwiseKit/Platform/LinuxWording.hpp"

namespace letterwise {

namespace {

using Switch = QuickLookSwitchModel;

// Passes text that names macOS or its parts through the Linux wording; sentences without such
// names are used directly.
std::string words(std::string_view original) { return std::string(onLinux(original)); }

// The ellipsis is compared as a string because it takes more than one byte in UTF-8.
bool endsASentence(std::string_view text) {
  return text.ends_with(".") || text.ends_with("!") || text.ends_with("?") || text.ends_with("…");
}

}  // namespace

std::shared_ptr<EmlChoiceModel> EmlChoiceModel::make(std::shared_ptr<EmlHandlingModel> eml,
                                                     std::shared_ptr<QuickLookSwitchModel> quickLook) {
  // The constructor is private, which std::make_shared could not reach, hence the plain new.
  std::shared_ptr<EmlChoiceModel> model(new EmlChoiceModel(std::move(eml), std::move(quickLook)));
  // Wiring has to wait until the shared_ptr owns the object: inside the constructor
  // weak_from_this() would still be empty and the callbacks would never find the model.
  model->wire();
  return model;
}

EmlChoiceModel::EmlChoiceModel(std::shared_ptr<EmlHandlingModel> eml, std::shared_ptr<QuickLookSwitchModel> quickLook)
    : eml_(std::move(eml)), quickLook_(std::move(quickLook)) {}

void EmlChoiceModel::wire() {
  // The callbacks hold only a weak reference. A shared one would make a cycle, since this object
  // owns the models that own the callbacks, and none of them would be freed.
  std::weak_ptr<EmlChoiceModel> weak = weak_from_this();
  eml_->onChange = [weak] {
    auto self = weak.lock();
    if (!self) return;
    // Any other request state, such as Waiting, leaves the switch pending for a later change.
    if (self->pending_) {
      const auto& request = self->eml_->request();
      if (std::holds_alternative<EmlHandlingModel::NotApplied>(request)) {
        self->pending_.reset();
      } else if (std::holds_alternative<EmlHandlingModel::Applied>(request)) {
        // Copied and cleared before sending, so that whatever runs during send() finds nothing
        // pending and cannot send it a second time.
        Pending pending = *self->pending_;
        self->pending_.reset();
        if (self->quickLook_) self->quickLook_->send(pending.request, pending.click);
      }
    }
    // Runs after the pending switch is dealt with, so a listener sees the state that follows from
    // it.
    self->changed();
  };
  if (quickLook_) {
    quickLook_->onChange = [weak] {
      if (auto self = weak.lock()) self->changed();
    };
  }
}

void EmlChoiceModel::changed() {
  if (onChange) onChange();
}

void EmlChoiceModel::refresh() {
  eml_->refresh();
  if (quickLook_) quickLook_->refresh();
}

bool EmlChoiceModel::opensLetterwise() const {
  return std::holds_alternative<EmlHandlingModel::Letterwise>(eml_->handler());
}

EmlChoiceModel::Opens EmlChoiceModel::opens() const {
  const auto& handler = eml_->handler();
  if (auto* other = std::get_if<EmlHandlingModel::Other>(&handler)) return OpensOther{other->name};
  if (opensLetterwise()) return OpensLetterwise{};
  return OpensNone{};
}

// Filters out a request that cannot be made or would change nothing; the buttons and the sending
// code share it, so what is offered matches what is sent. Here off means Letterwise's preview and
// on means Mail's. With mailPreview standing, off passes and on gives none; with an unknown
// standing both pass.
std::optional<QLSwitchRequest> EmlChoiceModel::previewWants(QLSwitchRequest request) const {
  if (eml_->preview() == EmlHandlingModel::Preview::managedByOrganization || !quickLook_ ||
      quickLook_->availability() != Switch::Availability::available)
    return std::nullopt;
  const Switch::Standing standing = quickLook_->standing();
  switch (request) {
    case QLSwitchRequest::off:
      if (standing == Switch::Standing::letterwisePreview) return std::nullopt;
      break;
    case QLSwitchRequest::on:
      if (standing == Switch::Standing::mailPreview) return std::nullopt;
      break;
    case QLSwitchRequest::status:
      break;
  }
  return request;
}

// An organization's setting outranks the switch and counts as Letterwise's preview, whatever the
// switch reports.
EmlChoiceModel::Previews EmlChoiceModel::previews() const {
  if (eml_->preview() == EmlHandlingModel::Preview::managedByOrganization) return Previews::letterwise;
  if (!quickLook_) return Previews::mail;
  switch (quickLook_->standing()) {
    case Switch::Standing::mailPreview:
      return Previews::mail;
    case Switch::Standing::letterwisePreview:
      return Previews::letterwise;
    case Switch::Standing::unknown:
      break;
  }
  return Previews::unknown;
}

std::optional<EmlChoiceModel::PreviewLock> EmlChoiceModel::previewLock() const {
  if (eml_->preview() == EmlHandlingModel::Preview::managedByOrganization) return PreviewLock::managed;
  if (!quickLook_) return PreviewLock::notInThisBuild;
  // A switch without its helper is reported like a missing one, while one hidden by the
  // administrator counts as managed.
  switch (quickLook_->availability()) {
    case Switch::Availability::available:
      return std::nullopt;
    case Switch::Availability::noHelper:
      return PreviewLock::notInThisBuild;
    case Switch::Availability::hiddenByAdmin:
      break;
  }
  return PreviewLock::managed;
}

// Letterwise or mail only when both halves agree, otherwise split. Mail covers every handler but
// Letterwise, including none at all. An unknown standing gives split even when Letterwise opens
// the files, since agreement cannot be shown.
EmlChoiceModel::State EmlChoiceModel::state() const {
  const bool doubleClick = opensLetterwise();
  if (eml_->preview() == EmlHandlingModel::Preview::managedByOrganization)
    return doubleClick ? State::letterwise : State::split;
  if (!quickLook_ || quickLook_->standing() == Switch::Standing::mailPreview)
    return doubleClick ? State::split : State::mail;
  if (quickLook_->standing() == Switch::Standing::unknown) return State::split;
  return doubleClick ? State::letterwise : State::split;
}

// Offered while either half is still missing: the double-click, or a preview that can be switched.
bool EmlChoiceModel::offersUseLetterwise() const {
  if (!opensLetterwise()) return true;
  return previewWants(QLSwitchRequest::off).has_value();
}

// Without an app to go back to, a button that names one would only fail: it is offered for
// the preview alone then.
bool EmlChoiceModel::offersUseMail() const {
  if (opensLetterwise() && hasReturnTarget()) return true;
  return previewWants(QLSwitchRequest::on).has_value();
}

bool EmlChoiceModel::hasReturnTarget() const {
  return std::holds_alternative<EmlHandlingModel::Other>(eml_->handler()) || eml_->revertTarget().has_value();
}

// The app that opens the files now comes before the one remembered for going back; "Mail" is only
// the wording when neither is known.
std::string EmlChoiceModel::returnName() const {
  if (auto* other = std::get_if<EmlHandlingModel::Other>(&eml_->handler())) return other->name;
  if (auto target = eml_->revertTarget()) return eml_->applicationName(*target);
  return "Mail";
}

std::string EmlChoiceModel::useMailTitle() const { return "Use " + returnName() + " for .eml Files"; }

bool EmlChoiceModel::useLetterwiseAsksMacOS() const { return !opensLetterwise(); }

bool EmlChoiceModel::useMailAsksMacOS() const { return opensLetterwise(); }

void EmlChoiceModel::sendSwitch(std::optional<QLSwitchRequest> request, UserClick click) {
  if (request && quickLook_) quickLook_->send(*request, click);
}

// Example: another app opens .eml files and Mail's preview shows. Choosing Letterwise finds that
// off is wanted, stores it and asks for the double-click change; the switch is sent when that
// request reports Applied. If Letterwise already opened the files, off would go out at once.
void EmlChoiceModel::use(bool letterwise, QLSwitchRequest preview, UserClick click) {
  auto wanted = previewWants(preview);
  if (opensLetterwise() == letterwise) {
    sendSwitch(wanted, click);
    return;
  }
  // Set before the request goes out, so that an answer arriving during the call already finds it.
  // With nothing wanted, a switch left over from an earlier choice is dropped rather than sent
  // with this one.
  if (wanted)
    pending_ = Pending{*wanted, click};
  else
    pending_.reset();
  if (letterwise)
    eml_->requestOpenWithLetterwise(click);
  else
    eml_->requestRevert(click);
}

void EmlChoiceModel::useLetterwise(UserClick click) { use(true, QLSwitchRequest::off, click); }

void EmlChoiceModel::useMail(UserClick click) { use(false, QLSwitchRequest::on, click); }

void EmlChoiceModel::setPreview(Previews previews, UserClick click) {
  sendSwitch(previewWants(previews == Previews::letterwise ? QLSwitchRequest::off : QLSwitchRequest::on), click);
}

// Changes the double-click alone, with no preview switch queued, and asks for nothing when the
// handler is already as wanted.
void EmlChoiceModel::setOpensInLetterwise(bool opens, UserClick click) {
  if (opensLetterwise()) {
    if (!opens) eml_->requestRevert(click);
  } else if (opens) {
    eml_->requestOpenWithLetterwise(click);
  }
}

// Builds two sentences, what Space shows now and then what to do. Without a standing the first one
// assumes Mail's preview. An unknown standing with noAnswer gives "The Space bar preview may not
// have changed. macOS didn’t answer in time. Try again."
std::string EmlChoiceModel::failureLine(const Switch::Failure& failure, std::optional<Switch::Standing> standing) {
  std::string line;
  switch (standing.value_or(Switch::Standing::mailPreview)) {
    case Switch::Standing::mailPreview:
      line = words("Space still shows Apple Mail’s preview.");
      break;
    case Switch::Standing::letterwisePreview:
      line = "Space still shows Letterwise’s preview.";
      break;
    case Switch::Standing::unknown:
      line = words("The Space bar preview may not have changed.");
      break;
  }
  line += " ";
  switch (failure.kind) {
    case Switch::Failure::Kind::refused:
      return line + words("macOS didn’t allow the change. Try again, or restart your Mac first.");
    case Switch::Failure::Kind::notSigned:
      return line + "This copy of Letterwise looks damaged. Reinstall it, then try again.";
    case Switch::Failure::Kind::couldNotStart:
      return line + "Part of Letterwise didn’t start. Quit and reopen it, then try again.";
    case Switch::Failure::Kind::noAnswer:
      break;
  }
  return line + words("macOS didn’t answer in time. Try again.");
}

// The double-click request is looked at first, so while it waits or after it was not applied, its
// line hides whatever the switch has to report.
EmlChoiceModel::Status EmlChoiceModel::statusLine() const {
  const auto& request = eml_->request();
  if (std::holds_alternative<EmlHandlingModel::Waiting>(request))
    return {words("Waiting for your answer in macOS’s dialog…"), std::nullopt, StatusLineKind::progress};
  if (auto* notApplied = std::get_if<EmlHandlingModel::NotApplied>(&request)) {
    std::string sentence;
    const auto& handler = eml_->handler();
    if (auto* other = std::get_if<EmlHandlingModel::Other>(&handler))
      sentence = "Double-click still opens " + other->name + ".";
    else if (opensLetterwise())
      sentence = "Double-click still opens Letterwise.";
    else
      sentence = "Double-click wasn’t changed.";
    sentence += words(" macOS didn’t make the change. Try again, or use Get Info in Finder.");
    std::string detail;
    if (notApplied->reason) {
      // A reason that already ends its sentence takes no second full stop.
      detail = *notApplied->reason + (endsASentence(*notApplied->reason) ? " " : ". ");
    }
    // The manual way through Finder always closes the detail, after the reason if there is one:
    // "Denied" becomes "Denied. In Finder, …".
    detail += words("In Finder, select an .eml file and choose File ▸ Get Info ▸ Open with ▸ Change All…");
    return {sentence, detail, StatusLineKind::failure};
  }
  if (!quickLook_) return {"", std::nullopt, StatusLineKind::progress};
  const auto& switchRequest = quickLook_->request();
  if (std::holds_alternative<Switch::Waiting>(switchRequest))
    return {words("Switching the Space bar preview…"), std::nullopt, StatusLineKind::progress};
  if (std::holds_alternative<Switch::Done>(switchRequest))
    return {words("Space bar preview changed."), std::nullopt, StatusLineKind::success};
  if (auto* failed = std::get_if<Switch::Failed>(&switchRequest))
    return {failureLine(failed->failure, quickLook_->standing()), failed->failure.detail, StatusLineKind::failure};
  return {"", std::nullopt, StatusLineKind::progress};
}

}  // namespace letterwise
