/*
 * Carries out an order by running the system's tools and reports what came of it. commands() gives
 * the command lines, perform() runs them one after another, and statusResult or switchResult turns
 * the runs into a result by their position in the list. A marker file in the container remembers
 * between runs that the preview was turned off from here. The finished result goes to the result
 * file, when there is a container, and back to the caller.
 */
#include "LetterwiseKit/QLSwitch/QLSwitchRunner.hpp"

#include <chrono>
#include <system_error>

#include "LetterwiseKit/Platform/AtomicFile.hpp"
#include "LetterwiseKit/Platform/Uuid.hpp"
#include "LetterwiseKit/QLSwitch/QLSwitchFiles.hpp"

namespace letterwise {

namespace {

namespace fs = std::filesystem;

std::vector<std::string> listing() {
  return {std::string(QLSwitch::pluginkit), "-m", "-v", "-i", std::string(QLSwitch::mailExtension)};
}

std::optional<fs::path> markerPath(const std::optional<fs::path>& container) {
  if (!container) return std::nullopt;
  return *container / std::string(QLSwitch::markerFileName);
}

bool markerExists(const std::optional<fs::path>& container) {
  auto path = markerPath(container);
  std::error_code ignored;
  // symlink_status does not follow links, so a link whose target is gone still counts as a marker.
  // An error while looking counts as no marker.
  return path && fs::exists(fs::symlink_status(*path, ignored));
}

// True only when the marker was written; taking it away always answers false.
bool setMarker(const std::optional<fs::path>& container, bool present) {
  auto path = markerPath(container);
  if (!path) return false;
  if (present) return writeFileAtomically(*path, QLSwitch::markerText);
  std::error_code ignored;
  fs::remove(*path, ignored);
  return false;
}

QLSwitchResult statusResult(const QLSwitchOrder& order, const std::vector<QLSwitchToolRun>& runs, Date finished,
                            const std::optional<fs::path>& container, bool sandboxed) {
  const MailPreviewElection election = mailPreviewElection(runs.front().output);
  const std::int32_t exit = runs.front().status;
  // Both are needed: a tool that exits with 0 but prints no readable line for the extension has
  // not answered the question.
  const bool ok = election != MailPreviewElection::unknown && exit == 0;
  QLSwitchResult result;
  result.id = order.id;
  result.request = "status";
  result.finishedAt = finished;
  result.ok = ok;
  result.before = election;
  result.after = election;
  result.switchedByLetterwise = markerExists(container);
  result.sandboxed = sandboxed;
  result.message = ok ? "Read Mail's .eml preview: " + std::string(toString(election)) + "."
                      : "Mail's .eml preview could not be read (pluginkit exit " + std::to_string(exit) + ").";
  result.runs = runs;
  return result;
}

// Needs the four runs in the order of commands(): listing, change, cache reset, listing. perform()
// goes on after a failed tool, so the positions hold even then.
QLSwitchResult switchResult(const QLSwitchOrder& order, const std::vector<QLSwitchToolRun>& runs, Date finished,
                            const std::optional<fs::path>& container, bool sandboxed) {
  const MailPreviewElection before = mailPreviewElection(runs[0].output);
  const std::int32_t changeExit = runs[1].status;
  const std::int32_t resetExit = runs[2].status;
  const MailPreviewElection after = mailPreviewElection(runs[3].output);
  const bool turningOn = order.request == QLSwitchRequest::on;
  // Turning on is met by "+" or by no mark at all, turning off only by "-".
  const bool wanted = turningOn ? (after == MailPreviewElection::elected || after == MailPreviewElection::unset)
                                : after == MailPreviewElection::ignored;

  QLSwitchResult result;
  if (changeExit != 0) {
    result.message = "macOS refused the change (pluginkit exit " + std::to_string(changeExit) + ").";
  } else if (!wanted) {
    result.message = "pluginkit ran, but Mail's preview did not change (now: " + std::string(toString(after)) + ").";
  } else {
    result.ok = true;
    result.message =
        turningOn ? "Mail's .eml preview is back on." : "Mail's .eml preview is off; Letterwise's is used.";
    // A failed reset only adds to the message; ok stays true, because the second listing has shown
    // the change itself.
    if (resetExit != 0)
      result.message += " Quick Look's cache could not be reset (exit " + std::to_string(resetExit) +
                        "); a Finder window may need reopening.";
  }

  // A failed change leaves the marker alone. Turning off from elected writes it, and turning off
  // again finds it and keeps it. If the preview was already ignored and there is no marker, none
  // is written and the flag stays false, since the earlier change is not claimed.
  if (!result.ok) {
    result.switchedByLetterwise = markerExists(container);
  } else if (turningOn) {
    setMarker(container, false);
    // Looked up again rather than assumed gone, because setMarker ignores a failed removal.
    result.switchedByLetterwise = markerExists(container);
  } else if (markerExists(container)) {
    result.switchedByLetterwise = true;
  } else if (before != MailPreviewElection::ignored) {
    // The preview was on before this run, so this run turned it off.
    result.switchedByLetterwise = setMarker(container, true);
  }

  result.id = order.id;
  result.request = std::string(toString(order.request));
  result.finishedAt = finished;
  result.before = before;
  result.after = after;
  result.sandboxed = sandboxed;
  result.runs = runs;
  return result;
}

// The first write is timed, and the second carries that time.
QLSwitchResult write(const QLSwitchRunner& runner, const QLSwitchResult& result) {
  if (!runner.container) return result;
  const fs::path file = *runner.container / std::string(QLSwitch::resultFileName);
  const Date t0 = runner.now();
  // If the first write fails there is no time to record, and the result goes back without one.
  if (!QLSwitchFiles::write(result, file)) return result;
  QLSwitchResult copy = result;
  if (copy.timing) copy.timing->resultWriteSeconds = runner.now().secondsSince1970 - t0.secondsSince1970;
  // Until this write a reader can meet the file without resultWriteSeconds. Its outcome is not
  // checked, so the caller gets the timed copy either way.
  QLSwitchFiles::write(copy, file);
  return copy;
}

}  // namespace

std::vector<std::vector<std::string>> commands(QLSwitchRequest request) {
  // Status must leave here: election() has no word for it, and the dereference below relies on
  // having one.
  if (request == QLSwitchRequest::status) return {listing()};
  const std::string pluginkit(QLSwitch::pluginkit);
  const std::string mail(QLSwitch::mailExtension);
  return {listing(),
          {pluginkit, "-e", std::string(*election(request)), "-i", mail},
          {std::string(QLSwitch::qlmanage), "-r"},
          listing()};
}

Date systemNow() {
  using namespace std::chrono;
  // The wall clock, not a steady one, because these times are compared with dates written by
  // another process.
  return Date::fromUnixSeconds(duration<double>(system_clock::now().time_since_epoch()).count());
}

QLSwitchResult QLSwitchRunner::perform(QLSwitchRequest request) const {
  return perform(QLSwitchOrder{randomUuidString(), request, now()}, std::nullopt);
}

QLSwitchResult QLSwitchRunner::perform(const QLSwitchOrder& order, std::optional<Date> startedAt) const {
  const Date helperStarted = startedAt ? *startedAt : now();
  std::vector<QLSwitchToolRun> runs;
  for (const auto& line : commands(order.request)) {
    const Date start = now();
    QLSwitchToolRun run = tools->run(line.front(), std::vector<std::string>(line.begin() + 1, line.end()));
    // A time measured by the tool runner itself is kept; this one is only the fallback.
    if (!run.seconds) run.seconds = now().secondsSince1970 - start.secondsSince1970;
    runs.push_back(std::move(run));
  }
  const Date finished = now();

  QLSwitchResult result = order.request == QLSwitchRequest::status
                              ? statusResult(order, runs, finished, container, sandboxed)
                              : switchResult(order, runs, finished, container, sandboxed);
  // Has to be set before write(), which adds the write time only to a timing that exists. The last
  // two fields start empty: write() fills the first of them, and recordPickup() later fills the
  // other in the file.
  result.timing = QLSwitchTiming{order.createdAt, helperStarted, finished, std::nullopt, std::nullopt};
  return write(*this, result);
}

}  // namespace letterwise
