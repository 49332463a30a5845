#pragma once

// What the application builds at launch for the .eml settings: the live system adapters, the
// .eml default and preview-switch models over them, and the choice that joins the two. It owns
// the adapters, so they outlive the models that reach the system through them.

#include <filesystem>
#include <memory>
#include <optional>

#include "LetterwiseKit/EmlHandling/LiveSystem.hpp"
#include "LetterwiseKit/Platform/MainQueue.hpp"
#include "LetterwiseKit/Settings/EmlChoice.hpp"

namespace letterwise {

class LiveEmlChoice {
 public:
  // `helper` is the preview switch's helper program; `buildHasHelper` whether this build ships
  // it (the application's LWQLSwitchHelper). The queue and the reader must outlive the value.
  LiveEmlChoice(MainQueue& mainQueue, const ManagedPreferenceReader& managed, std::filesystem::path helper,
                bool buildHasHelper);
  LiveEmlChoice(const LiveEmlChoice&) = delete;
  LiveEmlChoice& operator=(const LiveEmlChoice&) = delete;

  // Whether an Info.plist value says yes.
  static bool says(const std::optional<std::string>& value);

  const std::shared_ptr<EmlChoiceModel>& choice() const { return choice_; }
  const std::shared_ptr<EmlHandlingModel>& eml() const { return eml_; }
  const std::shared_ptr<QuickLookSwitchModel>& quickLook() const { return quickLook_; }

  // Once, at launch (true when started without files to open): whether to offer making this
  // application the .eml default. The answer is kept for the settings window.
  bool launch(bool bareLaunch);
  bool offeredAtLaunch() const { return offeredAtLaunch_; }

 private:
  MainQueue& mainQueue_;
  std::filesystem::path ownApp_;
  LiveHandlerSystem system_;
  UserDefaultsEmlSettingsStore store_;
  LiveQLHelperLauncher launcher_;
  QLSwitchResultReader reader_;
  QLSwitchResultSource results_;
  LiveQLResultSignal signal_;
  std::shared_ptr<EmlHandlingModel> eml_;
  std::shared_ptr<QuickLookSwitchModel> quickLook_;
  std::shared_ptr<EmlChoiceModel> choice_;
  bool offeredAtLaunch_ = false;
};

}  // namespace letterwise
