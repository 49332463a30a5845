#pragma once

// The settings files of one user and of the administrator share one shape: a JSON object of
// keys and values, one file per preferences domain. Reading is strict and never fails: a
// missing, unreadable, oversized or malformed file, or one that is not a JSON object, holds no
// settings. A file that is there but cannot be read is told apart from a missing one, because
// it may hold a person's hand-written settings that a save must not replace.

#include <sys/stat.h>
#include <boost/json/object.hpp>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace letterwise::SettingsFile {

// Far above any real settings file; bounds what a reader loads.
inline constexpr std::int64_t maxBytes = 1 << 20;

// A domain names a file in a settings folder: it must be a plain file name.
bool isValidDomain(std::string_view domain);

struct Loaded {
  enum class State { missing, read, unreadable };
  State state = State::missing;
  boost::json::object settings;  // for read
  std::string why;               // for unreadable: what is wrong with it, as a clause
};

// The file's settings when the opened file is a regular file that `accept` (given the file's
// status, taken from the open file itself) lets through.
Loaded load(const std::filesystem::path& file, const std::function<bool(const struct stat&)>& accept = {});

// The object in the file, none when load() finds no settings.
std::optional<boost::json::object> read(const std::filesystem::path& file,
                                        const std::function<bool(const struct stat&)>& accept = {});

// Replaces the file in one step (a temporary file beside it, renamed over it), creating the
// folder (mode 0700) when missing. Throws PlatformError when the system refuses.
void write(const std::filesystem::path& file, const boost::json::object& settings);

// The name a file set aside on the day of `now` (local time) takes: `<name>.broken-YYYY-MM-DD`,
// with `-2`, `-3`, … after it for the second and later on one day.
std::filesystem::path brokenName(const std::filesystem::path& file, std::time_t now, int attempt);

// Renames the file to a brokenName() that nothing holds yet, never replacing anything; the new
// path, or none when the file is gone (someone else set it aside first). Throws PlatformError
// when the system refuses.
std::optional<std::filesystem::path> setAside(const std::filesystem::path& file, std::time_t now);

}  // namespace letterwise::SettingsFile
