#pragma once

// The settings files of one user and of the administrator share one shape: a JSON object of
// keys and values, one file per preferences domain. Reading is strict and never fails: a
// missing, unreadable, oversized or malformed file, or one that is not a JSON object, holds no
// settings. A file that is there but cannot be read is told apart from a missing one, because
// it may hold a person's hand-written settings that a save must not replace. And a file that
// is wrong in itself is told apart from one that could not be read just now (no descriptor
// left, an I/O error, no memory) or that belongs to someone else: only the first may be set
// aside, the others are left exactly as they are.

#include <sys/stat.h>
#include <boost/json/object.hpp>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "LetterwiseKit/Platform/FileDescriptor.hpp"

namespace letterwise::SettingsFile {

// Far above any real settings file; bounds what a reader loads.
inline constexpr std::int64_t maxBytes = 1 << 20;

// A domain names a file in a settings folder: it must be a plain file name.
bool isValidDomain(std::string_view domain);

struct Loaded {
  // unreadable: the content is wrong (not JSON, not an object, not a regular file, too large)
  // or the person has no right to read it; a save may set it aside. leftAlone: the read failed
  // for a passing reason, or the file or its folder is another user's; nothing may touch it.
  enum class State { missing, read, unreadable, leftAlone };
  State state = State::missing;
  boost::json::object settings;  // for read
  std::string why;               // for unreadable and leftAlone: what is wrong, as a clause
};

using Accept = std::function<bool(const struct stat&)>;

// The file's settings when the opened file is a regular file that `accept` (given the file's
// status, taken from the open file itself) lets through; one it refuses is unreadable.
Loaded load(const std::filesystem::path& file, const Accept& accept = {});

// A user's own file: its folder and the file (through any symbolic link) belong to the user or
// to root, or the file is leftAlone and not read.
Loaded loadOwn(const std::filesystem::path& file);
bool ownedByUserOrRoot(uid_t owner);

// The object in the file, none when load() finds no settings.
std::optional<boost::json::object> read(const std::filesystem::path& file, const Accept& accept = {});

// The file a save replaces: the file itself, or, when it is a symbolic link (a settings file
// kept with a person's other dotfiles), the file at the end of its links, so that the link
// stays. Throws PlatformError, with a sentence, for links that loop or lead into no folder.
std::filesystem::path writeTarget(const std::filesystem::path& file);

// Replaces writeTarget(file) in one step (a temporary file beside it, renamed over it),
// creating the file's folder (mode 0700) when missing. Throws PlatformError when the system
// refuses.
void write(const std::filesystem::path& file, const boost::json::object& settings);

// Holds the file's sibling lock file (`.<name>.lock`) locked, creating the folder (mode 0700)
// when missing, so that the read-modify-writes of two processes on one file follow one
// another instead of losing each other's keys. The lock file goes when the lock is let go.
// Throws PlatformError when the lock cannot be taken, or when the folder is another user's.
class WriteLock {
 public:
  explicit WriteLock(const std::filesystem::path& file);
  ~WriteLock();
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

 private:
  std::filesystem::path path_;
  std::optional<FileDescriptor> fd_;  // closed, and so unlocked, after the file is unlinked
};

// The name a file set aside on the day of `now` (local time) takes: `<name>.broken-YYYY-MM-DD`,
// with `-2`, `-3`, … after it for the second and later on one day.
std::filesystem::path brokenName(const std::filesystem::path& file, std::time_t now, int attempt);

// Renames writeTarget(file) to a brokenName() of its own that nothing holds yet, never replacing
// anything (a symbolic link stays, and leads to the new file after a save); the new path, or
// none when the file is gone (someone else set it aside first). Throws PlatformError when the
// system refuses.
std::optional<std::filesystem::path> setAside(const std::filesystem::path& file, std::time_t now);

}  // namespace letterwise::SettingsFile
