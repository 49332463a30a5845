/*
 * Switches the Space bar preview by way of a separate helper and keeps track of the answer. send
 * makes an order; start checks the helper, stores the order, launches the helper and sets a
 * timeout. The answer comes through the result signal or is found when the timeout runs, and
 * resultWritten takes it only if its id is that of the order in flight. A switch that gets no
 * answer is followed by one status check, which can still turn the failure into success.
 * generation_ and inFlight_ together make callbacks of an earlier order do nothing.
 */
#include "LetterwiseKit/EmlHandling/QuickLookSwitch.hpp"

#include <charconv>
#include <system_error>

#include "LetterwiseKit/Platform/Uuid.hpp"

namespace letterwise {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view notSignedDetail =
    "The Quick Look switch inside Letterwise is not signed by Letterwise's developer, so it was not started.";
constexpr std::string_view noContainerDetail =
    "Letterwise could not hand the request to its Quick Look switch (no App Group container).";

// Milliseconds with one decimal, whatever the process's locale.
std::string milliseconds(double seconds) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, seconds * 1000.0, std::chars_format::fixed, 1);
  // A number whose text does not fit the buffer is shown as zero rather than cut short; 0.01234
  // seconds gives "12.3".
  if (error != std::errc()) return "0.0";
  return std::string(buffer, end);
}

}  // namespace

std::shared_ptr<QuickLookSwitchModel> QuickLookSwitchModel::make(QLHelperLauncher& launcher,
                                                                 const QLResultSource& results,
                                                                 QLResultSignal* signal,
                                                                 const ManagedPreferenceReader& managed,
                                                                 std::optional<fs::path> helperURL,
                                                                 bool buildHasHelper, Clock now, Schedule schedule) {
  std::shared_ptr<QuickLookSwitchModel> model(new QuickLookSwitchModel(
      launcher, results, signal, managed, std::move(helperURL), buildHasHelper, std::move(now), std::move(schedule)));
  if (signal) {
    // The observer is attached here and not in the constructor because a weak pointer needs the
    // finished shared_ptr. Holding it weakly keeps the signal from extending the model's life.
    std::weak_ptr<QuickLookSwitchModel> weak = model;
    signal->observe([weak] {
      if (auto self = weak.lock()) self->resultWritten();
    });
  }
  return model;
}

QuickLookSwitchModel::QuickLookSwitchModel(QLHelperLauncher& launcher, const QLResultSource& results,
                                           QLResultSignal* signal, const ManagedPreferenceReader& managed,
                                           std::optional<fs::path> helperURL, bool buildHasHelper, Clock now,
                                           Schedule schedule)
    : launcher_(launcher),
      results_(results),
      managed_(managed),
      helperURL_(std::move(helperURL)),
      buildHasHelper_(buildHasHelper),
      now_(std::move(now)),
      schedule_(std::move(schedule)),
      signal_(signal) {}

void QuickLookSwitchModel::changed() {
  if (onChange) onChange();
}

QuickLookSwitchModel::Availability QuickLookSwitchModel::availability() const {
  std::error_code error;
  // A missing helper outranks the administrator's setting, which is read only when there is
  // something to hide. A forced value that is not a boolean hides nothing.
  if (!buildHasHelper_ || !helperURL_ || !fs::exists(*helperURL_, error)) return Availability::noHelper;
  auto hidden = managed_.forcedValue(hideKey, hideDomain);
  if (hidden && hidden->is_bool() && hidden->get_bool()) return Availability::hiddenByAdmin;
  return Availability::available;
}

void QuickLookSwitchModel::refresh() {
  auto result = results_.latest();
  // With no result stored yet, Mail's preview is taken to be in use, just as when the result says
  // the election is unset.
  if (!result) {
    standing_ = Standing::mailPreview;
  } else {
    switch (result->election()) {
      case MailPreviewElection::elected:
      case MailPreviewElection::unset:
        standing_ = Standing::mailPreview;
        break;
      case MailPreviewElection::ignored:
        standing_ = Standing::letterwisePreview;
        break;
      case MailPreviewElection::unknown:
        standing_ = Standing::unknown;
        break;
    }
  }
  changed();
}

QLSwitchOrder QuickLookSwitchModel::newOrder(QLSwitchRequest request) const {
  return QLSwitchOrder{randomUuidString(), request, now_()};
}

void QuickLookSwitchModel::send(QLSwitchRequest request, UserClick) {
  // A status order is refused here because only timedOut issues one, as a follow-up to a switch.
  if (availability() != Availability::available || request == QLSwitchRequest::status) return;
  checkingAfterTimeout_ = false;
  // A new click replaces whatever is in flight, so the switch remembered from an earlier timeout
  // must not be settled by a later answer.
  timedOutSwitch_.reset();
  request_ = Waiting{request};
  start(newOrder(request), false);
}

void QuickLookSwitchModel::start(QLSwitchOrder order, bool statusCheck) {
  const int number = ++generation_;
  inFlight_ = Flight{order, now_(), statusCheck};
  changed();
  // Verification comes before the order is stored, so a helper that fails it leaves no order
  // behind.
  if (!helperURL_ || !launcher_.verify(*helperURL_)) {
    giveUp(number, Failure{Failure::Kind::notSigned, std::string(notSignedDetail)});
    return;
  }
  // The order has to be in place before the launch, so that it is there when the helper starts.
  if (!results_.put(order)) {
    giveUp(number, Failure{Failure::Kind::couldNotStart, std::string(noContainerDetail)});
    return;
  }
  std::weak_ptr<QuickLookSwitchModel> weak = weak_from_this();
  launcher_.launch(*helperURL_, [weak, number](ErrorText error) {
    auto self = weak.lock();
    // A launch without an error proves only that the helper started; the outcome still depends on
    // the signal or the timeout.
    if (!self || self->generation_ != number || !error) return;
    self->giveUp(number, Failure{Failure::Kind::couldNotStart,
                                 "Letterwise could not start its Quick Look switch (" + *error + ")."});
  });
  schedule_(statusCheck ? statusSeconds : switchSeconds, [weak, number] {
    if (auto self = weak.lock()) self->timedOut(number);
  });
}

void QuickLookSwitchModel::giveUp(int number, Failure failure) {
  if (number != generation_ || !inFlight_) return;
  const bool statusCheck = inFlight_->isStatusCheck;
  inFlight_.reset();
  ++generation_;
  // A status check that cannot run leaves request_ alone, so the "no answer" failure of the switch
  // before it stays on show.
  if (statusCheck)
    checkingAfterTimeout_ = false;
  else
    request_ = Failed{std::move(failure)};
  changed();
}

void QuickLookSwitchModel::timedOut(int number) {
  if (number != generation_ || !inFlight_) return;
  auto result = results_.latest();
  // A last look at the stored result catches an answer whose signal never came, or a model made
  // without a signal.
  if (result && result->id == inFlight_->order.id) {
    resultWritten();
    return;
  }
  const Flight flight = *inFlight_;
  inFlight_.reset();
  if (flight.isStatusCheck) {
    checkingAfterTimeout_ = false;
    changed();
    return;
  }
  request_ = Failed{Failure{Failure::Kind::noAnswer, "Letterwise's Quick Look switch didn't answer within " +
                                                         std::to_string(switchSeconds) +
                                                         " seconds, so the Space bar preview may not have changed."}};
  // The failure set above is announced by start, which calls changed once the status check is in
  // flight.
  timedOutSwitch_ = flight.order.request;
  checkingAfterTimeout_ = true;
  start(newOrder(QLSwitchRequest::status), true);
}

void QuickLookSwitchModel::resultWritten() {
  if (!inFlight_) return;
  auto result = results_.latest();
  // A result without an id, or one left by an earlier order, is not an answer to this one.
  if (!result || !result->id || *result->id != inFlight_->order.id) return;
  const Date pickedUp = now_();
  const Flight flight = *inFlight_;
  // Cleared before anything else happens, so a second signal for the same result finds nothing in
  // flight.
  inFlight_.reset();
  ++generation_;
  results_.recordPickup(pickedUp, flight.order.id);
  report(*result, flight, pickedUp);
  if (flight.isStatusCheck) {
    checkingAfterTimeout_ = false;
    if (timedOutSwitch_ && result->ok) {
      const MailPreviewElection election = result->election();
      const bool mailOn = election == MailPreviewElection::elected || election == MailPreviewElection::unset;
      const bool askedOn = *timedOutSwitch_ == QLSwitchRequest::on;
      // On means Mail's preview: after a timed-out "on", an elected or unset election gives Done,
      // and after "off" only an ignored one does. An unknown election proves neither, and the
      // failure stands.
      if ((mailOn && askedOn) || (election == MailPreviewElection::ignored && !askedOn))
        request_ = Done{*timedOutSwitch_};
    }
    timedOutSwitch_.reset();
  } else if (result->ok) {
    request_ = Done{fromString<QLSwitchRequest>(result->request).value_or(QLSwitchRequest::off)};
  } else {
    request_ = Failed{Failure{Failure::Kind::refused, result->message}};
  }
  // Comes last because it calls changed, so the host sees the new request and the new standing
  // together.
  refresh();
}

std::optional<std::string> QuickLookSwitchModel::timingLine(const QLSwitchResult& result, Date clickedAt,
                                                            Date pickedUp) {
  if (!result.timing) return std::nullopt;
  const QLSwitchTiming& timing = *result.timing;
  std::string commands;
  for (const auto& run : result.runs) {
    if (!commands.empty()) commands += ",";
    commands += milliseconds(run.seconds.value_or(0));
  }
  return "request=" + result.request + " launch_ms=" + milliseconds(timing.helperLaunchSeconds()) +
         " commands_ms=[" + commands + "] write_ms=" + milliseconds(timing.resultWriteSeconds.value_or(0)) +
         " pickup_ms=" + milliseconds(pickedUp.secondsSince1970 - timing.commandsFinishedAt.secondsSince1970) +
         " total_ms=" + milliseconds(pickedUp.secondsSince1970 - clickedAt.secondsSince1970);
}

void QuickLookSwitchModel::report(const QLSwitchResult& result, const Flight& flight, Date pickedUp) {
  auto line = timingLine(result, flight.clickedAt, pickedUp);
  if (line && logTiming) logTiming(*line);
}

}  // namespace letterwise
