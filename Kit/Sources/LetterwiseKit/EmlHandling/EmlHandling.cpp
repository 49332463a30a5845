/*
 * Follows a change of the .eml default from the click until it shows. A request goes through send,
 * which enters Waiting, takes a new poll generation and asks the system; the completion and then
 * poll call refresh, which reads the handler again and turns Waiting into Applied once it matches
 * the target. Callbacks hold weak pointers, so a pending one does not keep the model alive. Paths
 * go through standardized before they are compared.
 */
#include "LetterwiseKit/EmlHandling/EmlHandling.hpp"

#include <boost/json.hpp>
#include <system_error>

#include "LetterwiseKit/Platform/UserFolders.hpp"

namespace letterwise {

namespace fs = std::filesystem;

// Store ------------------------------------------------------------------------------------------

bool UserDefaultsEmlSettingsStore::firstLaunchPromptShown() const {
  // A missing value, or one that is not a boolean, counts as not shown.
  auto value = defaults_.value(promptKey);
  return value && value->is_bool() && value->get_bool();
}

void UserDefaultsEmlSettingsStore::setFirstLaunchPromptShown(bool shown) {
  try {
    defaults_.set(promptKey, shown);
  } catch (...) {
  }
}

std::optional<std::string> UserDefaultsEmlSettingsStore::previousHandlerPath() const {
  return defaults_.string(previousKey);
}

void UserDefaultsEmlSettingsStore::setPreviousHandlerPath(std::optional<std::string> path) {
  try {
    if (path)
      defaults_.set(previousKey, boost::json::string(*path));
    else
      defaults_.remove(previousKey);
  } catch (...) {
  }
}

// Model ------------------------------------------------------------------------------------------

fs::path standardized(const fs::path& path) {
  fs::path normal = path.lexically_normal();
  // "/a/b/" keeps its trailing separator when normalised and so has no file name; its parent is
  // "/a/b". The root has no relative part and stays as it is. Links are not resolved, since the
  // work is on the text alone.
  if (normal.has_relative_path() && !normal.has_filename()) normal = normal.parent_path();
  return normal;
}

std::shared_ptr<EmlHandlingModel> EmlHandlingModel::make(HandlerSystem& system,
                                                         const ManagedPreferenceReader& managed,
                                                         EmlSettingsStore& store, fs::path ownApp,
                                                         Schedule schedule) {
  // The constructor is private, which rules out make_shared; shared ownership is required because
  // send and poll call weak_from_this.
  return std::shared_ptr<EmlHandlingModel>(
      new EmlHandlingModel(system, managed, store, std::move(ownApp), std::move(schedule)));
}

EmlHandlingModel::EmlHandlingModel(HandlerSystem& system, const ManagedPreferenceReader& managed,
                                   EmlSettingsStore& store, fs::path ownApp, Schedule schedule)
    : system_(system),
      managed_(managed),
      store_(store),
      ownApp_(standardized(ownApp)),
      schedule_(std::move(schedule)) {}

void EmlHandlingModel::changed() {
  if (onChange) onChange();
}

std::string applicationFolderLabel(const fs::path& entry) {
  fs::path path = standardized(entry);
  fs::path folder = path.parent_path();
  fs::path walked;
  // The last folder called "applications" decides: ~/.local/share/applications/sub/x.desktop gives
  // ~/.local/share. Without such a folder the label is the entry's own parent.
  for (const auto& part : path.parent_path()) {
    if (part == "applications") folder = walked;
    walked /= part;
  }
  const fs::path home = standardized(homeFolder());
  std::string label = folder.string();
  const std::string homeText = home.string();
  // The added slash keeps a home of /home/a from matching /home/ab, which would otherwise become
  // "~b".
  if (homeText != "/" && (label == homeText || label.starts_with(homeText + "/")))
    label = "~" + label.substr(homeText.size());
  return label;
}

std::string EmlHandlingModel::applicationName(const fs::path& application) const {
  return system_.applicationName(application, std::nullopt);
}

EmlHandlingModel::Handler EmlHandlingModel::classify(const HandlerSystem& system, const std::optional<fs::path>& url,
                                                     const fs::path& ownApp) {
  if (!url) return None{};
  fs::path path = standardized(*url);
  if (path == standardized(ownApp)) return Letterwise{};
  std::string name = system.applicationName(path, std::nullopt);
  // Another application with the same display name as this one gets its folder added, so that the
  // user can tell the two apart.
  if (name == system.applicationName(standardized(ownApp), "Letterwise"))
    name += " (" + applicationFolderLabel(path) + ")";
  return Other{std::move(name), std::move(path)};
}

EmlHandlingModel::Preview EmlHandlingModel::previewState(const ManagedPreferenceReader& managed) {
  auto denied = managed.forcedValue("DeniedExtensions", EmlHandling::extensionPolicyDomain);
  if (!denied || !denied->is_array()) return Preview::mailByDefault;
  const auto& list = denied->get_array();
  // One item that is not a string voids the whole list, even if the extension is also in it, so
  // this check finishes before the search starts.
  for (const auto& item : list)
    if (!item.is_string()) return Preview::mailByDefault;
  for (const auto& item : list)
    if (item.get_string() == EmlHandling::mailQuickLookExtension) return Preview::managedByOrganization;
  return Preview::mailByDefault;
}

void EmlHandlingModel::refresh() {
  handler_ = classify(system_, system_.defaultHandler(EmlHandling::emlType), ownApp_);
  preview_ = previewState(managed_);
  if (auto* waiting = std::get_if<Waiting>(&request_)) {
    std::optional<std::string> current;
    if (auto* other = std::get_if<Other>(&handler_))
      current = other->url.string();
    else if (std::holds_alternative<Letterwise>(handler_))
      current = ownApp_.string();
    // Only a waiting request is settled here; a NotApplied one stays as it is even if the handler
    // changes later. With no handler at all there is nothing to compare, and the wait goes on.
    if (current && *current == waiting->target) request_ = Applied{};
  }
  changed();
}

bool EmlHandlingModel::launch(bool bareLaunch) {
  refresh();
  if (!bareLaunch || store_.firstLaunchPromptShown()) return false;
  // Recorded before the handler is looked at, so the one offer is used up even when this
  // application is already the default.
  store_.setFirstLaunchPromptShown(true);
  return !std::holds_alternative<Letterwise>(handler_);
}

std::optional<fs::path> EmlHandlingModel::revertTarget() const {
  if (auto previous = store_.previousHandlerPath()) {
    std::error_code error;
    fs::path path = standardized(fs::path(*previous));
    // A remembered entry that has been removed, or that is this application itself, falls through
    // to the system's mail client.
    if (!previous->empty() && fs::exists(path, error) && path != ownApp_) return path;
  }
  return system_.applicationURL(EmlHandling::mailBundleID);
}

void EmlHandlingModel::requestOpenWithLetterwise(UserClick) {
  // With this application or none as the current handler, the path remembered earlier is kept.
  if (auto* other = std::get_if<Other>(&handler_)) store_.setPreviousHandlerPath(other->url.string());
  send(ownApp_);
}

void EmlHandlingModel::requestRevert(UserClick) {
  if (auto target = revertTarget()) {
    send(*target);
    return;
  }
  request_ = NotApplied{std::string(noRevertTarget)};
  changed();
}

void EmlHandlingModel::send(const fs::path& application) {
  const fs::path target = standardized(application);
  request_ = Waiting{target.string()};
  // The new number ends the polling of an earlier request, whose callbacks still carry the old
  // one.
  const int generation = ++pollGeneration_;
  changed();
  std::weak_ptr<EmlHandlingModel> weak = weak_from_this();
  system_.requestDefaultHandler(target, EmlHandling::emlType, [weak, generation](ErrorText error) {
    auto self = weak.lock();
    if (!self) return;
    // Refreshing first lets a change that already shows become Applied, after which an error from
    // the system no longer matters.
    self->refresh();
    const bool waiting = std::holds_alternative<Waiting>(self->request_);
    if (error && waiting) {
      // Whatever request waits now: the system answered for the file, not for one request.
      self->request_ = NotApplied{*error};
      self->changed();
      return;
    }
    if (self->pollGeneration_ == generation && waiting) self->poll(generation, pollChecks);
  });
}

void EmlHandlingModel::poll(int generation, int remaining) {
  if (generation != pollGeneration_ || !std::holds_alternative<Waiting>(request_)) return;
  // Starting from 60, each scheduled check passes on one less, so the handler is read 60 times, a
  // second apart, before the request ends as NotApplied without a reason.
  if (remaining < 1) {
    request_ = NotApplied{};
    changed();
    return;
  }
  std::weak_ptr<EmlHandlingModel> weak = weak_from_this();
  schedule_(pollInterval, [weak, generation, remaining] {
    auto self = weak.lock();
    if (!self || self->pollGeneration_ != generation) return;
    self->refresh();
    self->poll(generation, remaining - 1);
  });
}

}  // namespace letterwise
