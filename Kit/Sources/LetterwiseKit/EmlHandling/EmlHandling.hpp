#pragma once

// Which application opens .eml files on a double-click, and changing it: the model asks the
// system for the change, then looks once a second for a minute until the change shows, and
// remembers the application it replaced so that the user can go back. It reaches the system and
// its own stored settings only through the interfaces below, so it runs without either.
//
// An application is named by the path of its desktop entry.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "LetterwiseKit/Settings/Store/ManagedSettings.hpp"
#include "LetterwiseKit/Settings/Store/UserSettings.hpp"

class QObject;

namespace letterwise {

namespace EmlHandling {
inline constexpr std::string_view emlType = "message/rfc822";
// Where the system keeps its mail client: the default application for mailto links.
inline constexpr std::string_view mailBundleID = "x-scheme-handler/mailto";
inline constexpr std::string_view mailQuickLookExtension = "com.apple.mail.MailQuickLookExtension";
inline constexpr std::string_view extensionPolicyDomain = "com.apple.NSExtension";
}  // namespace EmlHandling

// Proof that a person clicked a control or chose a menu item: every operation that changes a
// system default takes one, so that nothing but such a click can start the change.
class UserClick {
 public:
  friend bool operator==(const UserClick&, const UserClick&) = default;

 private:
  UserClick() = default;
  // The view layer's maker (UserClick.widgets.cpp): a click only for a button, a combo box or
  // an action as the sender.
  friend std::optional<UserClick> userClick(const QObject* sender);
  // Defined by tests alone, to stand for a click.
  friend struct UserClickForTests;
};

std::optional<UserClick> userClick(const QObject* sender);

using ErrorText = std::optional<std::string>;

class HandlerSystem {
 public:
  virtual ~HandlerSystem() = default;
  // The application that opens the content type, if any.
  virtual std::optional<std::filesystem::path> defaultHandler(std::string_view contentType) const = 0;
  // The application the identifier names, if any.
  virtual std::optional<std::filesystem::path> applicationURL(std::string_view bundleIdentifier) const = 0;
  // Asks for the application to become the default; the completion runs later on the main
  // queue, with no error when the system took the request.
  virtual void requestDefaultHandler(const std::filesystem::path& application, std::string_view contentType,
                                     std::function<void(ErrorText error)> completion) = 0;
  // The name the application's entry gives, in the user's language; `fallback` when the entry
  // gives none, else the entry's file name without ".desktop".
  virtual std::string applicationName(const std::filesystem::path& application,
                                      std::optional<std::string_view> fallback) const = 0;
};

// The data folder that holds an application's entry, the home folder written "~":
// "~/.local/share" for ~/.local/share/applications/letterwise.desktop.
std::string applicationFolderLabel(const std::filesystem::path& entry);

class EmlSettingsStore {
 public:
  virtual ~EmlSettingsStore() = default;
  virtual bool firstLaunchPromptShown() const = 0;
  virtual void setFirstLaunchPromptShown(bool shown) = 0;
  virtual std::optional<std::string> previousHandlerPath() const = 0;
  // No value removes it.
  virtual void setPreviousHandlerPath(std::optional<std::string> path) = 0;
};

// The two values in the application's user settings. A setting that cannot be written is lost
// rather than stopping the change the user asked for.
class UserDefaultsEmlSettingsStore final : public EmlSettingsStore {
 public:
  static constexpr std::string_view promptKey = "EmlFirstLaunchPromptShown";
  static constexpr std::string_view previousKey = "EmlPreviousHandlerPath";

  explicit UserDefaultsEmlSettingsStore(UserSettings defaults) : defaults_(std::move(defaults)) {}
  // In the application's own settings.
  static UserDefaultsEmlSettingsStore standard() { return UserDefaultsEmlSettingsStore(UserSettings("app.letterwise.mac")); }

  bool firstLaunchPromptShown() const override;
  void setFirstLaunchPromptShown(bool shown) override;
  std::optional<std::string> previousHandlerPath() const override;
  void setPreviousHandlerPath(std::optional<std::string> path) override;

 private:
  UserSettings defaults_;
};

// Runs the function on the main queue after that many seconds.
using Schedule = std::function<void(double seconds, std::function<void()> work)>;

// A path with "." and ".." taken out and no trailing separator, as application paths compare.
std::filesystem::path standardized(const std::filesystem::path& path);

class EmlHandlingModel : public std::enable_shared_from_this<EmlHandlingModel> {
 public:
  struct Other {
    std::string name;
    std::filesystem::path url;
    friend bool operator==(const Other&, const Other&) = default;
  };
  struct Letterwise {
    friend bool operator==(const Letterwise&, const Letterwise&) = default;
  };
  struct None {
    friend bool operator==(const None&, const None&) = default;
  };
  using Handler = std::variant<Other, Letterwise, None>;

  struct Waiting {
    std::string target;  // the standardised path of the wanted application
    friend bool operator==(const Waiting&, const Waiting&) = default;
  };
  struct NotApplied {
    std::optional<std::string> reason;
    friend bool operator==(const NotApplied&, const NotApplied&) = default;
  };
  struct Idle {
    friend bool operator==(const Idle&, const Idle&) = default;
  };
  struct Applied {
    friend bool operator==(const Applied&, const Applied&) = default;
  };
  using Request = std::variant<Waiting, NotApplied, Idle, Applied>;

  enum class Preview { managedByOrganization, mailByDefault };

  static constexpr int pollChecks = 60;
  static constexpr double pollInterval = 1.0;
  static constexpr std::string_view noRevertTarget = "Letterwise could not find the app to go back to.";

  // Reads nothing and calls nothing. The system, reader and store must outlive the model.
  static std::shared_ptr<EmlHandlingModel> make(HandlerSystem& system, const ManagedPreferenceReader& managed,
                                                EmlSettingsStore& store, std::filesystem::path ownApp,
                                                Schedule schedule);
  EmlHandlingModel(const EmlHandlingModel&) = delete;
  EmlHandlingModel& operator=(const EmlHandlingModel&) = delete;

  const Handler& handler() const { return handler_; }
  const Request& request() const { return request_; }
  Preview preview() const { return preview_; }
  const std::filesystem::path& ownApp() const { return ownApp_; }

  // Called after every refresh and every change of the request.
  std::function<void()> onChange;

  void refresh();
  // True when the host should offer to make this application the .eml default: once, on the
  // first launch without files, unless it already is.
  bool launch(bool bareLaunch);
  // The application that going back would make the default.
  std::optional<std::filesystem::path> revertTarget() const;
  void requestOpenWithLetterwise(UserClick click);
  void requestRevert(UserClick click);

  // The system's name for an application (HandlerSystem::applicationName).
  std::string applicationName(const std::filesystem::path& application) const;

  static Handler classify(const HandlerSystem& system, const std::optional<std::filesystem::path>& url,
                          const std::filesystem::path& ownApp);
  static Preview previewState(const ManagedPreferenceReader& managed);

 private:
  EmlHandlingModel(HandlerSystem& system, const ManagedPreferenceReader& managed, EmlSettingsStore& store,
                   std::filesystem::path ownApp, Schedule schedule);

  void send(const std::filesystem::path& application);
  void poll(int generation, int remaining);
  void changed();

  Handler handler_ = None{};
  Request request_ = Idle{};
  Preview preview_ = Preview::mailByDefault;
  HandlerSystem& system_;
  const ManagedPreferenceReader& managed_;
  EmlSettingsStore& store_;
  std::filesystem::path ownApp_;
  Schedule schedule_;
  int pollGeneration_ = 0;
};

}  // namespace letterwise
