#pragma once

// What a person is told about a settings file of theirs that is there but cannot be read: the
// program runs on its defaults and leaves the file alone, and before a setting is saved the
// file is set aside under a name of its own, unless what stopped the read says nothing about
// the file (a passing failure, or another user's file), which is never set aside. Each is said
// once in the log and stays, as the latest, for the settings window's status line.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace letterwise {

struct SettingsNotice {
  std::string domain;
  std::filesystem::path file;
  std::string why;                              // what is wrong with the file, as a clause
  std::optional<std::filesystem::path> keptAs;  // where it went before a save
  bool leftAlone = false;                       // never set aside, not even by a save

  std::string sentence() const;

  friend bool operator==(const SettingsNotice&, const SettingsNotice&) = default;
};

namespace SettingsNotices {

// Logs the notice unless the same file was already reported unreadable (a file set aside is
// always reported, and its next break is reported again) and keeps it as the latest. Listeners
// are told on the reporting thread.
void report(const SettingsNotice& notice);
std::optional<SettingsNotice> latest();

// A listener stays until the returned token is passed to stopListening.
using Listener = std::function<void(const SettingsNotice&)>;
int listen(Listener listener);
void stopListening(int token);

// Forgets every notice, for tests.
void reset();

}  // namespace SettingsNotices

}  // namespace letterwise
