/*
 * Settles from stored and managed settings whether update checks may run, and turns the events of
 * a run into start or ask actions. The constructor reads each key through boolValue, so a value
 * that cannot be read counts as absent and the next source is tried. UpdateSchedule calls policy_
 * afresh at each event and keeps only askedThisRun_ between them.
 */
#include "LetterwiseKit/Settings/UpdatePolicy.hpp"

#include "LetterwiseKit/Platform/Unicode.hpp"

namespace letterwise {
namespace {

std::optional<std::string> nonEmptyText(const std::optional<boost::json::value>& value) {
  if (!value || !value->is_string() || value->get_string().empty()) return std::nullopt;
  return std::string(value->get_string());
}

}  // namespace

std::optional<bool> UpdatePolicy::boolValue(const std::optional<boost::json::value>& value) {
  if (!value) return std::nullopt;
  if (value->is_bool()) return value->get_bool();
  if (value->is_int64()) return value->get_int64() != 0;
  if (value->is_uint64()) return value->get_uint64() != 0;
  if (value->is_double()) return value->get_double() != 0;
  if (!value->is_string()) return std::nullopt;
  std::string text = unicode::toLowerFull(std::string_view(value->get_string()));
  if (text == "true" || text == "yes" || text == "1") return true;
  if (text == "false" || text == "no" || text == "0") return false;
  return std::nullopt;
}

UpdatePolicy::UpdatePolicy(const UserSettings& defaults, const ManagedPreferenceReader& managed) {
  // Comparing the optional with true sends a forced false, an unreadable value and an absent one
  // alike to the user's own setting.
  if (boolValue(managed.forcedValue(disableKey, domain)) == true) {
    checksDisabled = true;
    disabledByOrganization = true;
  } else {
    checksDisabled = boolValue(defaults.value(disableKey)).value_or(false);
  }
  automatic = boolValue(defaults.value(answerKey));
  // These tests ask whether a value is held, not what it is, so a stored false is an answer and
  // ends the search.
  if (!automatic) automatic = boolValue(managed.forcedValue(defaultKey, domain));
  if (!automatic) automatic = boolValue(defaults.value(defaultKey));
}

void UpdatePolicy::storeAnswer(bool automatic, const UserSettings& defaults) { defaults.set(answerKey, automatic); }

std::optional<std::string> UpdatePolicy::feedURL(const std::optional<InfoPlist>& bundle,
                                                 const ManagedPreferenceReader& managed, const Arguments& arguments) {
  if (auto forced = nonEmptyText(managed.forcedValue(feedKey, domain))) return forced;
  if (auto argument = arguments.find(feedKey); argument != arguments.end() && !argument->second.empty())
    return argument->second;
  if (bundle) return bundle->string(feedKey);
  return std::nullopt;
}

UpdatePolicy::Arguments UpdatePolicy::arguments(const std::vector<std::string>& argv) {
  Arguments pairs;
  // Starts past the program name and stops before the last word, which has no value after it: a
  // trailing "-Key" is dropped.
  for (std::size_t i = 1; i + 1 < argv.size(); ++i) {
    const std::string& word = argv[i];
    if (word.size() < 2 || word[0] != '-' || word[1] == '-') continue;
    pairs[word.substr(1)] = argv[i + 1];
    // Steps over the value even when it looks like a key: "-A -B c" gives only A = "-B".
    ++i;
  }
  return pairs;
}

std::vector<UpdateSchedule::Action> UpdateSchedule::launched() const {
  if (policy_().startsAtLaunch()) return {Action::start(true)};
  return {};
}

std::vector<UpdateSchedule::Action> UpdateSchedule::fileOpened() {
  if (askedThisRun_ || !policy_().asks()) return {};
  // Set when the question is handed out, so one closed without an answer does not come back at the
  // next file.
  askedThisRun_ = true;
  return {Action::ask()};
}

std::vector<UpdateSchedule::Action> UpdateSchedule::answered(bool automatic) const {
  // The choice comes from the parameter, so the result does not depend on whether the host has
  // stored it yet.
  if (automatic && !policy_().checksDisabled) return {Action::start(true)};
  return {};
}

}  // namespace letterwise
