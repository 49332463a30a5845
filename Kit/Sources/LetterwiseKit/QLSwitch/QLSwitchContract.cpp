/*
 * Judges and converts the records that pass between the application and the preview-switch helper.
 * An order is checked for its id and age, captured tool output becomes text, and the plug-in
 * tool's listing becomes an election, from which the on or off state follows. The JSON functions
 * take their members from the field lists in the header, so a change to a record's stored form is
 * made there.
 */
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

// The last line needs no line end: find then gives npos, the rest is taken whole and the loop
// ends. For "-    com.apple.mail.MailQuickLookExtension(1.0)" the text before the identifier trims
// to "-", so the answer is ignored. Later lines that name the extension are not looked at.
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
    // No mark counts as on, the same reading switchResult uses to judge a request to turn the
    // preview on.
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
  // Both limits are included: an order created at 100 is fresh from 95, when it is 5 ahead, to
  // 130, when its age is 30.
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
  // The counts match the lists commands() builds, one listing for status and four runs ending in a
  // listing for a change, so they must change together.
  if ((runs.size() == 1 || runs.size() == 4) && runs.back().status == 0) {
    MailPreviewElection last = mailPreviewElection(runs.back().output);
    if (last != MailPreviewElection::unknown) return last;
  }
  return after;
}

boost::json::value toJson(const QLSwitchOrder& order) { return json::writeFields(order); }
boost::json::value toJson(const QLSwitchTiming& timing) { return json::writeFields(timing); }
boost::json::value toJson(const QLSwitchToolRun& run) { return json::writeFields(run); }
boost::json::value toJson(const QLSwitchResult& result) { return json::writeFields(result); }

template <>
QLSwitchOrder fromJson<QLSwitchOrder>(const boost::json::value& json) {
  return json::readFields<QLSwitchOrder>(json);
}

template <>
QLSwitchTiming fromJson<QLSwitchTiming>(const boost::json::value& json) {
  return json::readFields<QLSwitchTiming>(json);
}

template <>
QLSwitchToolRun fromJson<QLSwitchToolRun>(const boost::json::value& json) {
  return json::readFields<QLSwitchToolRun>(json);
}

template <>
QLSwitchResult fromJson<QLSwitchResult>(const boost::json::value& json) {
  return json::readFields<QLSwitchResult>(json);
}

}  // namespace letterwise
