/*
 * Wires the .eml settings together: the constructor builds the system adapters, then the two
 * models over them, then the choice that takes both models. Launch goes to the .eml model, and its
 * answer is kept for later callers.
 */
#include "LetterwiseKit/Settings/LiveEmlChoice.hpp"

#include "LetterwiseKit/Platform/Logger.hpp"
#include "LetterwiseKit/QLSwitch/QLSwitchRunner.hpp"

namespace letterwise {

// An exact match against four spellings: "True", "YES " and an absent value all count as no.
bool LiveEmlChoice::says(const std::optional<std::string>& value) {
  return value && (*value == "YES" || *value == "yes" || *value == "true" || *value == "1");
}

LiveEmlChoice::LiveEmlChoice(MainQueue& mainQueue, const ManagedPreferenceReader& managed, std::filesystem::path helper,
                             bool buildHasHelper)
    : mainQueue_(mainQueue),
      ownApp_(ownApplication()),
      system_(mainQueue, ownApp_),
      store_(UserDefaultsEmlSettingsStore::standard()),
      launcher_(mainQueue),
      reader_(QLSwitchResultReader::live()),
      results_(reader_, [this] { signal_.arm(); }),
      signal_(mainQueue, reader_.containerURL()) {
  // Captures the queue by reference and not this object, so copies of the function depend only on
  // the queue's lifetime.
  auto schedule = [&queue = mainQueue_](double seconds, std::function<void()> work) {
    queue.after(seconds, std::move(work));
  };
  eml_ = EmlHandlingModel::make(system_, managed, store_, ownApp_, schedule);
  quickLook_ = QuickLookSwitchModel::make(launcher_, results_, &signal_, managed, std::move(helper), buildHasHelper,
                                          systemNow, schedule);
  // The logger is static, so it is made once, at the first timing line.
  quickLook_->logTiming = [](const std::string& line) {
    static const Logger log("app.letterwise.mac", "QuickLookSwitch");
    log.notice("%{public}s", line);
  };
  choice_ = EmlChoiceModel::make(eml_, quickLook_);
}

bool LiveEmlChoice::launch(bool bareLaunch) {
  offeredAtLaunch_ = eml_->launch(bareLaunch);
  return offeredAtLaunch_;
}

}  // namespace letterwise
