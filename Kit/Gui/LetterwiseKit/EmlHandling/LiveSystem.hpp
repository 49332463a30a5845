#pragma once

// The live forms of the interfaces the .eml default and the preview switch reach the system
// through: the XDG default applications through GIO, the helper started as a detached process,
// and the helper's signal file watched with inotify.

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "LetterwiseKit/EmlHandling/EmlHandling.hpp"
#include "LetterwiseKit/EmlHandling/QuickLookSwitch.hpp"
#include "LetterwiseKit/Platform/MainQueue.hpp"

namespace letterwise {

// The name an application's desktop entry gives (its Name, in the user's language); the file's
// name without ".desktop" when the entry cannot be read, or `fallback` when one is given.
std::string applicationDisplayName(const std::filesystem::path& entry, std::optional<std::string_view> fallback = {});

// The desktop-entry id of an entry below an `applications` folder ("kde-foo.desktop" for
// .../applications/kde/foo.desktop); none elsewhere.
std::optional<std::string> desktopEntryID(const std::filesystem::path& entry);

// This application's entry: letterwise.desktop as GIO finds it, else where an installation puts
// it under the user's data folder.
std::filesystem::path ownApplication();

class LiveHandlerSystem final : public HandlerSystem {
 public:
  static constexpr std::string_view ownEntryID = "letterwise.desktop";

  // Completions run on `mainQueue`; `ownApp` is this application, never the one to go back to.
  LiveHandlerSystem(MainQueue& mainQueue, std::filesystem::path ownApp);

  std::optional<std::filesystem::path> defaultHandler(std::string_view contentType) const override;
  // A desktop-entry id, or the mail client's stand-in (EmlHandling::mailBundleID): the default
  // application for mailto links when it is another application, else the first other
  // application listed for .eml files.
  std::optional<std::filesystem::path> applicationURL(std::string_view bundleIdentifier) const override;
  // Writes the user's mimeapps.list.
  void requestDefaultHandler(const std::filesystem::path& application, std::string_view contentType,
                             std::function<void(ErrorText error)> completion) override;
  std::string applicationName(const std::filesystem::path& application,
                              std::optional<std::string_view> fallback) const override;

 private:
  bool isOwn(const std::filesystem::path& entry) const;

  MainQueue& mainQueue_;
  std::filesystem::path ownApp_;
};

// Linux has no code signatures to check: the helper must be a file that only root or this user
// could have put there.
class LiveQLHelperLauncher final : public QLHelperLauncher {
 public:
  explicit LiveQLHelperLauncher(MainQueue& mainQueue) : mainQueue_(mainQueue) {}

  // A regular file (not a symbolic link) owned by root or this user and writable by neither its
  // group nor others, in a folder of the same kind.
  bool verify(const std::filesystem::path& helper) const override;
  // Starts the helper in a session of its own with its standard streams on /dev/null and no
  // other descriptor of ours; the child is reaped when it ends.
  void launch(const std::filesystem::path& helper, std::function<void(ErrorText error)> completion) override;

 private:
  MainQueue& mainQueue_;
};

// Watches the group's shared folder for the helper's signal file; each arrival calls the
// handler on the main queue. The folder is made by the first order, so a watch asked for before
// it is there starts when arm() is told the folder now is.
class LiveQLResultSignal final : public QLResultSignal {
 public:
  LiveQLResultSignal(MainQueue& mainQueue, std::optional<std::filesystem::path> container);
  ~LiveQLResultSignal() override;
  LiveQLResultSignal(const LiveQLResultSignal&) = delete;
  LiveQLResultSignal& operator=(const LiveQLResultSignal&) = delete;

  // One handler; observing again replaces nothing and is ignored.
  void observe(std::function<void()> handler) override;
  // Starts the watch asked for, once the folder is there.
  void arm();
  bool registered() const { return registered_; }

 private:
  void watch(std::function<void()> handler);

  std::function<void()> handler_;
  MainQueue& mainQueue_;
  std::optional<std::filesystem::path> container_;
  int inotify_ = -1;
  int stop_ = -1;
  bool registered_ = false;
  std::thread thread_;
};

}  // namespace letterwise
