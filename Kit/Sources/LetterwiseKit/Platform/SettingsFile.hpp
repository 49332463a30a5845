#pragma once

// The settings files of one user and of the administrator share one shape: a JSON object of
// keys and values, one file per preferences domain. Reading is strict and never fails: a
// missing, unreadable, oversized or malformed file, or one that is not a JSON object, holds no
// settings.

#include <sys/stat.h>
#include <boost/json/object.hpp>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace letterwise::SettingsFile {

// Far above any real settings file; bounds what a reader loads.
inline constexpr std::int64_t maxBytes = 1 << 20;

// A domain names a file in a settings folder: it must be a plain file name.
bool isValidDomain(std::string_view domain);

// The object in the file when the opened file is a regular file that `accept` (given the
// file's status, taken from the open file itself) lets through.
std::optional<boost::json::object> read(const std::filesystem::path& file,
                                        const std::function<bool(const struct stat&)>& accept = {});

// Replaces the file in one step (a temporary file beside it, renamed over it), creating the
// folder (mode 0700) when missing. Throws PlatformError when the system refuses.
void write(const std::filesystem::path& file, const boost::json::object& settings);

}  // namespace letterwise::SettingsFile
