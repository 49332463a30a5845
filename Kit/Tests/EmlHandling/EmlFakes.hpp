/*
 * Fakes that record what the code under test asks for and leave the outcome to the test. Requests
 * with a completion are stored unanswered until the test calls that completion, and scheduled work
 * waits in VirtualClock until advance() reaches it. A preview switch is played by taking the order
 * from FakeResults, answering it there and then firing FakeSignal, since neither step sets off the
 * other.
 */
#pragma once

// Stand-ins for the system behind the .eml default and the preview switch, and a clock that
// moves only when a test moves it. The Settings tests use them too.

#include <boost/json/value.hpp>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "LetterwiseKit/EmlHandling/EmlHandling.hpp"
#include "LetterwiseKit/EmlHandling/LiveSystem.hpp"
#include "LetterwiseKit/EmlHandling/QuickLookSwitch.hpp"

namespace letterwise {

struct UserClickForTests {
  static UserClick make() { return UserClick(); }
};

namespace test {

inline UserClick click() { return UserClickForTests::make(); }

// Scheduled work runs only when the test advances the clock, in the order it falls due.
class VirtualClock {
 public:
  Date now() const { return Date{seconds_}; }

  Schedule schedule() {
    // The due time is fixed when work is scheduled. The returned function keeps a pointer to this
    // clock, so the clock must outlive whoever holds it.
    return [this](double seconds, std::function<void()> work) {
      timers_.push_back({seconds_ + seconds, next_++, std::move(work)});
    };
  }
  std::function<Date()> clock() {
    return [this] { return now(); };
  }

  void advance(double seconds) {
    const double until = seconds_ + seconds;
    // Looks for the earliest timer again after each run, because work may schedule more. Work that
    // reschedules itself after 1 second runs three times in advance(3), at 1, 2 and 3, and leaves
    // the next one, due at 4, pending.
    for (;;) {
      auto due = timers_.end();
      for (auto it = timers_.begin(); it != timers_.end(); ++it)
        if (it->at <= until && (due == timers_.end() || std::tie(it->at, it->order) < std::tie(due->at, due->order)))
          due = it;
      if (due == timers_.end()) break;
      // Moved out and erased before it runs: work() may add to timers_, which can move its storage
      // and leave due invalid.
      auto work = std::move(due->work);
      // Work sees its own due time as now, so what it schedules counts from there. The max keeps
      // time from going back for a timer with a negative delay.
      seconds_ = std::max(seconds_, due->at);
      timers_.erase(due);
      work();
    }
    seconds_ = until;
  }

  std::size_t pending() const { return timers_.size(); }

 private:
  struct Timer {
    double at;
    // Breaks ties, so timers due at the same moment run in the order they were scheduled.
    int order;
    std::function<void()> work;
  };
  double seconds_ = 1'800'000'000;
  int next_ = 0;
  std::vector<Timer> timers_;
};

class FakeHandlerSystem final : public HandlerSystem {
 public:
  struct Call {
    std::filesystem::path application;
    std::string contentType;
    std::function<void(ErrorText)> completion;
  };

  std::map<std::string, std::filesystem::path, std::less<>> defaults;
  std::map<std::string, std::filesystem::path, std::less<>> applications;
  std::vector<Call> calls;

  std::optional<std::filesystem::path> defaultHandler(std::string_view contentType) const override {
    auto found = defaults.find(contentType);
    if (found == defaults.end()) return std::nullopt;
    return found->second;
  }
  std::optional<std::filesystem::path> applicationURL(std::string_view identifier) const override {
    auto found = applications.find(identifier);
    if (found == applications.end()) return std::nullopt;
    return found->second;
  }
  void requestDefaultHandler(const std::filesystem::path& application, std::string_view contentType,
                             std::function<void(ErrorText)> completion) override {
    // Recorded only: defaults stays as it was. A test that wants the change to take hold calls
    // setEmlDefault and then answer. The type is copied because a view may not outlive the call.
    calls.push_back({application, std::string(contentType), std::move(completion)});
  }
  // Read from the entry itself, as the live system does, so that tests can write the names.
  std::string applicationName(const std::filesystem::path& application,
                              std::optional<std::string_view> fallback) const override {
    return applicationDisplayName(application, fallback);
  }

  void setEmlDefault(std::optional<std::filesystem::path> application) {
    if (application)
      defaults[std::string(EmlHandling::emlType)] = *application;
    else
      defaults.erase(std::string(EmlHandling::emlType));
  }
  // The system's answer to the call, as it comes later on the main queue.
  void answer(std::size_t call, ErrorText error = std::nullopt) { calls.at(call).completion(std::move(error)); }
};

class FakeEmlSettingsStore final : public EmlSettingsStore {
 public:
  bool shown = false;
  std::optional<std::string> previous;

  bool firstLaunchPromptShown() const override { return shown; }
  void setFirstLaunchPromptShown(bool value) override { shown = value; }
  std::optional<std::string> previousHandlerPath() const override { return previous; }
  void setPreviousHandlerPath(std::optional<std::string> path) override { previous = std::move(path); }
};

class FakeManagedPreferences final : public ManagedPreferenceReader {
 public:
  std::map<std::pair<std::string, std::string>, boost::json::value> forced;

  std::optional<boost::json::value> forcedValue(std::string_view key, std::string_view domain) const override {
    // Key and domain must both match, so a key forced in one domain is not found in another;
    // nullopt means not forced.
    auto found = forced.find({std::string(key), std::string(domain)});
    if (found == forced.end()) return std::nullopt;
    return found->second;
  }
};

class FakeLauncher final : public QLHelperLauncher {
 public:
  // The underscore is needed, as signed is a keyword. False makes verify refuse any path.
  bool signed_ = true;
  std::vector<std::function<void(ErrorText)>> launches;

  bool verify(const std::filesystem::path&) const override { return signed_; }
  void launch(const std::filesystem::path&, std::function<void(ErrorText)> completion) override {
    launches.push_back(std::move(completion));
  }
};

class FakeResults final : public QLResultSource {
 public:
  std::optional<QLSwitchResult> result;
  bool writable = true;
  // mutable because put and recordPickup are const in the interface but must record here.
  mutable std::vector<QLSwitchOrder> orders;
  mutable std::vector<std::pair<Date, std::string>> pickups;

  std::optional<QLSwitchResult> latest() const override { return result; }
  bool put(const QLSwitchOrder& order) const override {
    if (!writable) return false;
    orders.push_back(order);
    return true;
  }
  void recordPickup(Date pickedUp, std::string_view id) const override { pickups.emplace_back(pickedUp, id); }

  // What the helper would write for the order: a complete run ending in `election`.
  void answer(const QLSwitchOrder& order, bool ok, MailPreviewElection election) {
    // The after field takes election even when ok is false, so for a refused change pass the
    // election still in force.
    QLSwitchResult made;
    made.id = order.id;
    made.request = std::string(toString(order.request));
    made.ok = ok;
    made.before = MailPreviewElection::unset;
    made.after = election;
    made.message = ok ? "Done." : "The plug-in tool refused the change.";
    result = made;
  }
};

class FakeSignal final : public QLResultSignal {
 public:
  std::function<void()> handler;
  // Keeps one handler; a second observe replaces the first.
  void observe(std::function<void()> given) override { handler = std::move(given); }
  void fire() const {
    if (handler) handler();
  }
};

}  // namespace test
}  // namespace letterwise
