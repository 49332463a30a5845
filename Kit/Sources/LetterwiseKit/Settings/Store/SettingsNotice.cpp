#include "LetterwiseKit/Settings/Store/SettingsNotice.hpp"

#include <map>
#include <mutex>
#include <set>

#include "LetterwiseKit/Platform/Logger.hpp"

namespace letterwise {

std::string SettingsNotice::sentence() const {
  if (keptAs)
    return "Letterwise couldn’t read its settings file " + file.string() + " (" + why + "). The file was kept as " +
           keptAs->string() + ", and your settings are now saved in a new file.";
  if (leftAlone)
    return "Letterwise couldn’t read its settings file " + file.string() + " (" + why +
           "), so it is using its default settings for now. The file is left as it is, and no setting is saved "
           "over it.";
  return "Letterwise couldn’t read its settings file " + file.string() + " (" + why +
         "), so it is using its default settings. The file is left as it is until you change a setting.";
}

namespace SettingsNotices {

namespace {

struct State {
  std::mutex mutex;
  std::set<std::filesystem::path> toldUnreadable;
  std::optional<SettingsNotice> latest;
  std::map<int, Listener> listeners;
  int nextToken = 1;
};

State& state() {
  static State shared;
  return shared;
}

}  // namespace

void report(const SettingsNotice& notice) {
  std::vector<Listener> told;
  {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (notice.keptAs)
      s.toldUnreadable.erase(notice.file);
    else if (!s.toldUnreadable.insert(notice.file).second)
      return;
    s.latest = notice;
    for (const auto& [token, listener] : s.listeners) told.push_back(listener);
  }
  const Logger log(notice.domain, "settings");
  // The paths are the user's own settings files, not a correspondent's: nothing private.
  log.error("%{public}s", notice.sentence());
  for (const auto& listener : told) listener(notice);
}

std::optional<SettingsNotice> latest() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.latest;
}

int listen(Listener listener) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  const int token = s.nextToken++;
  s.listeners.emplace(token, std::move(listener));
  return token;
}

void stopListening(int token) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.listeners.erase(token);
}

void reset() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.toldUnreadable.clear();
  s.latest.reset();
}

}  // namespace SettingsNotices

}  // namespace letterwise
