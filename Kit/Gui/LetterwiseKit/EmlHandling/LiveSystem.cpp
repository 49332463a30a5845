/*
 * Connects .eml handling to a Linux desktop: GIO answers which application opens a type,
 * posix_spawn starts the helper, and inotify tells when the helper's result is in place.
 * Completions and result signals are posted to the MainQueue and do not run inside the call or on
 * the watching thread. Applications are identified by the path of their desktop entry, from which
 * the entry's id is derived. The result signal needs both a handler and an existing container
 * folder before its thread starts, and its destructor stops that thread before closing the
 * descriptors it polls.
 */
#include "LetterwiseKit/EmlHandling/LiveSystem.hpp"

#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "LetterwiseKit/Platform/GroupContainer.hpp"
#include "LetterwiseKit/Platform/UserFolders.hpp"

extern char** environ;

namespace letterwise {

namespace fs = std::filesystem;

namespace {

// Far above any real desktop entry; an entry larger than this is not read.
constexpr off_t largestEntry = 1 << 20;

struct GObjectRelease {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
using AppInfo = std::unique_ptr<GAppInfo, GObjectRelease>;

// An application without a desktop file on disk has no path to give, so it counts as not found.
std::optional<fs::path> entryFile(GAppInfo* info) {
  if (!info || !G_IS_DESKTOP_APP_INFO(info)) return std::nullopt;
  const char* file = g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info));
  if (!file) return std::nullopt;
  return standardized(fs::path(file));
}

// The entry as GIO reads it, when it is a regular file of a sensible size. Reading an entry
// runs nothing.
AppInfo readEntry(const fs::path& entry) {
  // stat follows links, so a link to a regular entry is accepted. Type and size are checked before
  // GIO opens the file.
  struct stat status {};
  if (::stat(entry.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > largestEntry)
    return nullptr;
  return AppInfo(G_APP_INFO(g_desktop_app_info_new_from_filename(entry.c_str())));
}

// Takes over the error and frees it, so the message is copied first and callers must not use the
// error again.
std::string errorText(GError* error, std::string_view otherwise) {
  std::string text = error && error->message ? error->message : std::string(otherwise);
  if (error) g_error_free(error);
  return text;
}

}  // namespace

std::string applicationDisplayName(const fs::path& entry, std::optional<std::string_view> fallback) {
  if (AppInfo info = readEntry(entry)) {
    const char* name = g_app_info_get_name(info.get());
    // An empty name or one that is not UTF-8 is passed over for the fallback, then the file name
    // without its extension, then "?".
    if (name && *name && g_utf8_validate(name, -1, nullptr)) return name;
  }
  if (fallback) return std::string(*fallback);
  std::string stem = entry.filename().string();
  constexpr std::string_view extension = ".desktop";
  if (stem.size() > extension.size() && stem.ends_with(extension)) stem.resize(stem.size() - extension.size());
  return std::string(g_utf8_validate(stem.data(), static_cast<gssize>(stem.size()), nullptr) ? stem : "?");
}

// The id is the path below the last "applications" folder, with slashes turned into dashes:
// "/usr/share/applications/kde/mail.desktop" gives "kde-mail.desktop". A path without such a
// folder, or with nothing below it, has no id.
std::optional<std::string> desktopEntryID(const fs::path& entry) {
  fs::path path = standardized(entry);
  std::optional<fs::path> below;
  for (const auto& part : path) {
    if (part == "applications") {
      below = fs::path();
      continue;
    }
    if (below) *below /= part;
  }
  if (!below || below->empty()) return std::nullopt;
  std::string id = below->string();
  for (char& c : id)
    if (c == '/') c = '-';
  return id;
}

fs::path ownApplication() {
  AppInfo info(G_APP_INFO(g_desktop_app_info_new(std::string(LiveHandlerSystem::ownEntryID).c_str())));
  // When GIO does not know the entry, the result is the place it would have in the user's data
  // folder, where there may be no file.
  if (auto file = entryFile(info.get())) return *file;
  return groupContainer::dataHome() / "applications" / std::string(LiveHandlerSystem::ownEntryID);
}

// Handler system ----------------------------------------------------------------------------

LiveHandlerSystem::LiveHandlerSystem(MainQueue& mainQueue, fs::path ownApp)
    : mainQueue_(mainQueue), ownApp_(standardized(ownApp)) {}

bool LiveHandlerSystem::isOwn(const fs::path& entry) const {
  // The id is compared as well as the path, because the same entry may be installed in another
  // data folder.
  return standardized(entry) == ownApp_ || desktopEntryID(entry) == std::string(ownEntryID);
}

std::string LiveHandlerSystem::applicationName(const fs::path& application,
                                               std::optional<std::string_view> fallback) const {
  return applicationDisplayName(application, fallback);
}

std::optional<fs::path> LiveHandlerSystem::defaultHandler(std::string_view contentType) const {
  // FALSE also admits applications that take file paths but not URIs.
  AppInfo info(g_app_info_get_default_for_type(std::string(contentType).c_str(), FALSE));
  return entryFile(info.get());
}

std::optional<fs::path> LiveHandlerSystem::applicationURL(std::string_view bundleIdentifier) const {
  // Any identifier but the mail one is looked up as a desktop entry id.
  if (bundleIdentifier != EmlHandling::mailBundleID) {
    AppInfo info(G_APP_INFO(g_desktop_app_info_new(std::string(bundleIdentifier).c_str())));
    return entryFile(info.get());
  }
  // The mail identifier is itself passed as the content type here. If its handler is missing or is
  // this application, the first other application registered for .eml files is taken.
  if (auto mail = defaultHandler(EmlHandling::mailBundleID); mail && !isOwn(*mail)) return mail;
  GList* all = g_app_info_get_all_for_type(std::string(EmlHandling::emlType).c_str());
  std::optional<fs::path> found;
  for (GList* item = all; item && !found; item = item->next)
    if (auto file = entryFile(static_cast<GAppInfo*>(item->data)); file && !isOwn(*file)) found = file;
  // Frees the list and the references it holds; `found` is a path of its own and stays valid.
  g_list_free_full(all, g_object_unref);
  return found;
}

void LiveHandlerSystem::requestDefaultHandler(const fs::path& application, std::string_view contentType,
                                              std::function<void(ErrorText error)> completion) {
  ErrorText failure;
  // The system names an application by its entry's id, which the entry's place gives.
  auto id = desktopEntryID(application);
  AppInfo info;
  if (id) info.reset(G_APP_INFO(g_desktop_app_info_new(id->c_str())));
  // Reached both when the path gives no id and when GIO has no entry for that id.
  if (!info) {
    failure = "The system doesn’t list an app at " + standardized(application).string();
  } else {
    GError* error = nullptr;
    if (!g_app_info_set_as_default_for_type(info.get(), std::string(contentType).c_str(), &error))
      failure = errorText(error, "The system refused the change");
  }
  // Later, never inside the call: the model's state must settle before the answer comes.
  mainQueue_.async([completion = std::move(completion), failure] { completion(failure); });
}

// Helper launcher ---------------------------------------------------------------------------

namespace {

// Accepts files of root or of the user this process runs as.
bool trustedOwner(uid_t owner) { return owner == 0 || owner == ::geteuid(); }

bool closedToOthers(const struct stat& status) { return (status.st_mode & (S_IWGRP | S_IWOTH)) == 0; }

}  // namespace

// lstat refuses a link in place of the helper. The folder is checked like the file, since whoever
// may write to a folder can replace what is in it. A path that cannot be made absolute is refused
// too.
bool LiveQLHelperLauncher::verify(const fs::path& helper) const {
  std::error_code error;
  fs::path path = standardized(fs::absolute(helper, error));
  if (error) return false;
  struct stat file {};
  if (::lstat(path.c_str(), &file) != 0 || !S_ISREG(file.st_mode) || !trustedOwner(file.st_uid) ||
      !closedToOthers(file))
    return false;
  struct stat folder {};
  return ::lstat(path.parent_path().c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) &&
         trustedOwner(folder.st_uid) && closedToOthers(folder);
}

void LiveQLHelperLauncher::launch(const fs::path& helper, std::function<void(ErrorText error)> completion) {
  // The helper gets /dev/null for its three standard streams, no other descriptor of this process,
  // and a session of its own, so it is not tied to this program's terminal.
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_init(&attributes);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  // A signal mask is inherited across a spawn, so signals blocked in the calling thread would stay
  // blocked in the helper without this empty one.
  sigset_t none;
  sigemptyset(&none);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);

  // argv points into this string, so it has to live until posix_spawn returns.
  const std::string program = helper.string();
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);

  ErrorText failure;
  // posix_spawn returns the error number itself and does not report through errno.
  if (spawned != 0) {
    failure = std::generic_category().message(spawned);
  } else {
    // The helper ends on its own within seconds; someone has to collect its exit.
    std::thread([pid] {
      // The exit status is collected, which keeps a zombie from staying behind, but not examined.
      // The completion therefore tells only whether the helper could be started.
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
  mainQueue_.async([completion = std::move(completion), failure] { completion(failure); });
}

// Result signal -----------------------------------------------------------------------------

LiveQLResultSignal::LiveQLResultSignal(MainQueue& mainQueue, std::optional<fs::path> container)
    : mainQueue_(mainQueue), container_(std::move(container)) {}

LiveQLResultSignal::~LiveQLResultSignal() {
  if (thread_.joinable()) {
    // An eventfd takes writes of eight bytes. This one wakes the poll in watch(), and the join has
    // to come before the closes because the thread still uses both descriptors.
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(stop_, &one, sizeof one);
    thread_.join();
  }
  if (inotify_ >= 0) ::close(inotify_);
  if (stop_ >= 0) ::close(stop_);
}

void LiveQLResultSignal::observe(std::function<void()> handler) {
  // The first handler stays; later calls are ignored, as is any call without a container.
  if (handler_ || !container_) return;
  handler_ = std::move(handler);
  arm();
}

// Does nothing once registered, so it can be repeated, for instance after the container folder has
// appeared. Descriptors opened by an attempt that failed later are kept and used again.
void LiveQLResultSignal::arm() {
  if (registered_ || !handler_ || !groupContainer::existing(*container_)) return;
  if (inotify_ < 0) inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (stop_ < 0) stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (inotify_ < 0 || stop_ < 0) return;
  // The helper places the signal by renaming a finished file over it.
  if (::inotify_add_watch(inotify_, container_->c_str(), IN_MOVED_TO | IN_CLOSE_WRITE | IN_ONLYDIR) < 0) return;
  registered_ = true;
  // The thread works with its own copy of the handler.
  thread_ = std::thread([this, handler = handler_] { watch(handler); });
}

// Waits without a time limit for the folder or the stop event, and posts the handler when the file
// named by QLSwitch::resultNotification arrives. Changes to other files in the folder are ignored.
void LiveQLResultSignal::watch(std::function<void()> handler) {
  const std::string name(QLSwitch::resultNotification);
  alignas(struct inotify_event) char buffer[4096];
  for (;;) {
    struct pollfd fds[2] = {{inotify_, POLLIN, 0}, {stop_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Looked at first, so a stop wins over file events that are ready at the same time.
    if (fds[1].revents) return;
    if (!fds[0].revents) continue;
    const ssize_t length = ::read(inotify_, buffer, sizeof buffer);
    // The descriptor does not block, so a read may be interrupted or find nothing; the loop then
    // goes back to waiting.
    if (length <= 0) continue;
    bool arrived = false;
    for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(struct inotify_event)) <= length;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + offset);
      // A lost event may have been the signal: look at the result again.
      if (event->mask & IN_Q_OVERFLOW) arrived = true;
      // The kernel pads the name with NULs and counts them in `len`, so strnlen finds where the
      // name really ends.
      if (event->len > 0 && std::string_view(event->name, ::strnlen(event->name, event->len)) == name)
        arrived = true;
      // Events vary in length: a 16-byte header with a name padded to 16 bytes moves the offset by
      // 32.
      offset += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
    }
    // Posted once per read, however many matching events the buffer held.
    if (arrived) mainQueue_.async(handler);
  }
}

}  // namespace letterwise
