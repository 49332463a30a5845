#pragma once

// Whether the application may look for a newer version of itself, whether it does so on its
// own, when it asks the user, and where the feed of versions comes from. It checks nothing
// itself: the host's updater asks it at launch, at each opened file and after the user's answer.
// The policy is rebuilt from the settings whenever it is needed, so a change counts at once.

#include <boost/json/value.hpp>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Platform/InfoPlist.hpp"
#include "LetterwiseKit/Settings/Store/ManagedSettings.hpp"
#include "LetterwiseKit/Settings/Store/UserSettings.hpp"

namespace letterwise {

struct UpdatePolicy {
  static constexpr std::string_view domain = "app.letterwise.mac";
  static constexpr std::string_view disableKey = "DisableUpdateChecks";
  static constexpr std::string_view answerKey = "UpdateChecksAutomatically";
  static constexpr std::string_view defaultKey = "UpdateChecksDefault";
  static constexpr std::string_view feedKey = "SUFeedURL";

  // The launch arguments as "-Key value" pairs, the last of a key winning.
  using Arguments = std::map<std::string, std::string, std::less<>>;

  bool checksDisabled = false;
  bool disabledByOrganization = false;
  std::optional<bool> automatic;  // none: the user has not answered yet

  UpdatePolicy() = default;
  UpdatePolicy(bool checksDisabled, bool disabledByOrganization, std::optional<bool> automatic)
      : checksDisabled(checksDisabled), disabledByOrganization(disabledByOrganization), automatic(automatic) {}
  // Only a forced "DisableUpdateChecks" disables by organisation; the user's own answer wins
  // over the organisation's default, which wins over a default in the user's settings.
  UpdatePolicy(const UserSettings& defaults, const ManagedPreferenceReader& managed);

  bool asks() const { return !checksDisabled && !automatic; }
  bool startsAtLaunch() const { return !checksDisabled && automatic == true; }
  bool offersCheckNow() const { return !checksDisabled; }

  static void storeAnswer(bool automatic, const UserSettings& defaults);
  // The forced address when it is a non-empty text, else the launch argument's when it is a
  // non-empty text, else the Info.plist's even when empty, else none.
  static std::optional<std::string> feedURL(const std::optional<InfoPlist>& bundle,
                                            const ManagedPreferenceReader& managed, const Arguments& arguments);
  // A Boolean as it is; a number by whether it is zero; the texts "true", "yes", "1", "false",
  // "no" and "0" in any case; anything else none.
  static std::optional<bool> boolValue(const std::optional<boost::json::value>& value);
  // argv's "-Key value" pairs (the program name first, as main() receives it).
  static Arguments arguments(const std::vector<std::string>& argv);

  friend bool operator==(const UpdatePolicy&, const UpdatePolicy&) = default;
};

// Turns the events of one run of the application into the updater's actions.
class UpdateSchedule {
 public:
  struct Action {
    enum class Kind { start, ask };
    Kind kind = Kind::ask;
    bool automatic = false;  // for start: with automatic checks

    static Action start(bool automatic) { return {Kind::start, automatic}; }
    static Action ask() { return {Kind::ask, false}; }
    friend bool operator==(const Action&, const Action&) = default;
  };

  // `policy` is asked afresh at every event.
  explicit UpdateSchedule(std::function<UpdatePolicy()> policy) : policy_(std::move(policy)) {}

  std::vector<Action> launched() const;
  // The question comes at most once a run, at the first opened file, and only while unanswered.
  std::vector<Action> fileOpened();
  // Storing the answer is the host's own call to UpdatePolicy::storeAnswer.
  std::vector<Action> answered(bool automatic) const;

  bool askedThisRun() const { return askedThisRun_; }

 private:
  std::function<UpdatePolicy()> policy_;
  bool askedThisRun_ = false;
};

// What the host's updater does when the user changes the check-automatically choice.
class UpdateControlling {
 public:
  virtual ~UpdateControlling() = default;
  virtual void automaticChecksChanged(bool automatic) = 0;
};

// Letterwise on Linux ships no updater: the distribution's package manager keeps it current.
class NoUpdater : public UpdateControlling {
 public:
  void automaticChecksChanged(bool) override {}
};

}  // namespace letterwise
