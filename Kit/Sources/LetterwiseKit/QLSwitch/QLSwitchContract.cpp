#include "LetterwiseKit/QLSwitch/QLSwitchContract.hpp"

#include <limits>

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Platform/Uuid.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {

const std::string& QLSwitch::helperRequirement() {
  static const std::string requirement = "anchor apple generic and identifier \"" + std::string(helperBundleID) +
                                         "\" and certificate leaf[subject.OU] = \"" + std::string(teamID) + "\"";
  return requirement;
}

std::optional<std::string_view> election(QLSwitchRequest request) {
  switch (request) {
    case QLSwitchRequest::off:
      return "ignore";
    case QLSwitchRequest::on:
      return "default";
    case QLSwitchRequest::status:
      return std::nullopt;
  }
  return std::nullopt;
}

MailPreviewElection mailPreviewElection(std::string_view listing) {
  while (!listing.empty()) {
    std::size_t end = listing.find('\n');
    std::string_view line = listing.substr(0, end);
    listing = end == std::string_view::npos ? std::string_view() : listing.substr(end + 1);
    std::size_t at = line.find(QLSwitch::mailExtension);
    if (at == std::string_view::npos) continue;
    std::string mark = unicode::trimSpacesAndTabs(line.substr(0, at));
    if (mark == "-") return MailPreviewElection::ignored;
    if (mark == "+") return MailPreviewElection::elected;
    if (mark.empty()) return MailPreviewElection::unset;
    return MailPreviewElection::unknown;
  }
  return MailPreviewElection::unknown;
}

std::optional<bool> mailPreviewIsOn(MailPreviewElection election) {
  switch (election) {
    case MailPreviewElection::ignored:
      return false;
    case MailPreviewElection::elected:
    case MailPreviewElection::unset:
      return true;
    case MailPreviewElection::unknown:
      return std::nullopt;
  }
  return std::nullopt;
}

bool QLSwitchOrder::isFresh(Date now) const {
  if (!isUuidString(id)) return false;
  // Written so that a difference that is not a number (NaN) fails both tests.
  const double age = now.secondsSince1970 - createdAt.secondsSince1970;
  const double ahead = createdAt.secondsSince1970 - now.secondsSince1970;
  return age <= QLSwitch::requestLifetime && ahead <= 5;
}

std::string QLSwitchToolRun::recordedOutput(ByteView bytes) {
  std::string text = validUtf8(bytes);
  std::size_t end = text.size();
  while (end > 0) {
    Utf8Step step = utf8CodePointBefore(text, end);
    if (!unicode::isWhiteSpaceOrNewline(step.codePoint)) break;
    end = step.start;
  }
  text.resize(end);
  return text;
}

MailPreviewElection QLSwitchResult::election() const {
  if ((runs.size() == 1 || runs.size() == 4) && runs.back().status == 0) {
    MailPreviewElection last = mailPreviewElection(runs.back().output);
    if (last != MailPreviewElection::unknown) return last;
  }
  return after;
}

// The files count dates from 1970, not from the parse protocol's 2001, so dates are written
// and read here rather than through the shared Date overloads.
namespace {

constexpr std::string_view orderName = "QLSwitchOrder";
constexpr std::string_view timingName = "QLSwitchTiming";
constexpr std::string_view runName = "QLSwitchToolRun";
constexpr std::string_view resultName = "QLSwitchResult";

void putDate(boost::json::object& o, std::string_view key, Date date) {
  o[key] = json::numberValue(date.secondsSince1970);
}

void putDate(boost::json::object& o, std::string_view key, const std::optional<Date>& date) {
  if (date) putDate(o, key, *date);
}

void readDate(const boost::json::object& o, json::Place place, Date& date) {
  date = Date::fromUnixSeconds(json::readValue(json::requiredField(o, place), json::As<double>{}, place));
}

void readDate(const boost::json::object& o, json::Place place, std::optional<Date>& date) {
  if (const auto* field = json::optionalField(o, place.key))
    date = Date::fromUnixSeconds(json::readValue(*field, json::As<double>{}, place));
  else
    date.reset();
}

}  // namespace

boost::json::value toJson(const QLSwitchOrder& order) {
  boost::json::object o;
  putDate(o, "createdAt", order.createdAt);
  json::putField(o, "id", order.id);
  json::putField(o, "request", order.request);
  return o;
}

template <>
QLSwitchOrder fromJson<QLSwitchOrder>(const boost::json::value& json) {
  const auto& o = json::object(json, orderName);
  QLSwitchOrder order;
  readDate(o, {orderName, "createdAt"}, order.createdAt);
  json::readField(o, {orderName, "id"}, order.id);
  json::readField(o, {orderName, "request"}, order.request);
  return order;
}

boost::json::value toJson(const QLSwitchTiming& timing) {
  boost::json::object o;
  putDate(o, "appPickedUpAt", timing.appPickedUpAt);
  putDate(o, "commandsFinishedAt", timing.commandsFinishedAt);
  putDate(o, "helperStartedAt", timing.helperStartedAt);
  putDate(o, "requestedAt", timing.requestedAt);
  json::putField(o, "resultWriteSeconds", timing.resultWriteSeconds);
  return o;
}

template <>
QLSwitchTiming fromJson<QLSwitchTiming>(const boost::json::value& json) {
  const auto& o = json::object(json, timingName);
  QLSwitchTiming timing;
  readDate(o, {timingName, "appPickedUpAt"}, timing.appPickedUpAt);
  readDate(o, {timingName, "commandsFinishedAt"}, timing.commandsFinishedAt);
  readDate(o, {timingName, "helperStartedAt"}, timing.helperStartedAt);
  readDate(o, {timingName, "requestedAt"}, timing.requestedAt);
  json::readField(o, {timingName, "resultWriteSeconds"}, timing.resultWriteSeconds);
  return timing;
}

boost::json::value toJson(const QLSwitchToolRun& run) {
  boost::json::object o;
  json::putField(o, "arguments", run.arguments);
  json::putField(o, "output", run.output);
  json::putField(o, "seconds", run.seconds);
  json::putField(o, "status", static_cast<std::int64_t>(run.status));
  json::putField(o, "tool", run.tool);
  return o;
}

template <>
QLSwitchToolRun fromJson<QLSwitchToolRun>(const boost::json::value& json) {
  const auto& o = json::object(json, runName);
  QLSwitchToolRun run;
  json::readField(o, {runName, "arguments"}, run.arguments);
  json::readField(o, {runName, "output"}, run.output);
  json::readField(o, {runName, "seconds"}, run.seconds);
  std::int64_t status = 0;
  json::readField(o, {runName, "status"}, status);
  if (status < std::numeric_limits<std::int32_t>::min() || status > std::numeric_limits<std::int32_t>::max())
    json::fail(runName, "status", "is out of range");
  run.status = static_cast<std::int32_t>(status);
  json::readField(o, {runName, "tool"}, run.tool);
  return run;
}

boost::json::value toJson(const QLSwitchResult& result) {
  boost::json::object o;
  json::putField(o, "after", result.after);
  json::putField(o, "before", result.before);
  putDate(o, "finishedAt", result.finishedAt);
  json::putField(o, "id", result.id);
  json::putField(o, "message", result.message);
  json::putField(o, "ok", result.ok);
  json::putField(o, "request", result.request);
  json::putField(o, "runs", result.runs);
  json::putField(o, "sandboxed", result.sandboxed);
  json::putField(o, "switchedByLetterwise", result.switchedByLetterwise);
  json::putField(o, "timing", result.timing);
  return o;
}

template <>
QLSwitchResult fromJson<QLSwitchResult>(const boost::json::value& json) {
  const auto& o = json::object(json, resultName);
  QLSwitchResult result;
  json::readField(o, {resultName, "after"}, result.after);
  json::readField(o, {resultName, "before"}, result.before);
  readDate(o, {resultName, "finishedAt"}, result.finishedAt);
  json::readField(o, {resultName, "id"}, result.id);
  json::readField(o, {resultName, "message"}, result.message);
  json::readField(o, {resultName, "ok"}, result.ok);
  json::readField(o, {resultName, "request"}, result.request);
  json::readField(o, {resultName, "runs"}, result.runs);
  json::readField(o, {resultName, "sandboxed"}, result.sandboxed);
  json::readField(o, {resultName, "switchedByLetterwise"}, result.switchedByLetterwise);
  json::readField(o, {resultName, "timing"}, result.timing);
  return result;
}

}  // namespace letterwise
