#pragma once

// The switch's files in the shared container: writing a record as the files' JSON, the order
// file the application puts and the helper takes, and the result the application reads.

#include <boost/json/value.hpp>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "LetterwiseKit/QLSwitch/QLSwitchContract.hpp"

namespace letterwise {

// Pretty JSON as the files hold it: one member per line, indented by two spaces, keys in
// sorted order, numbers in their shortest exact form. Throws JsonError for a number that is
// not finite.
std::string prettyJson(const boost::json::value& json);

namespace QLSwitchFiles {

// Writes the JSON atomically; true when the file was written.
bool writeJson(const boost::json::value& json, const std::filesystem::path& path);

template <typename Record>
bool write(const Record& record, const std::filesystem::path& path) {
  try {
    return writeJson(toJson(record), path);
  } catch (...) {
    return false;
  }
}

// The largest order or result file read; anything larger is not ours.
inline constexpr std::int64_t largestFile = 4 * 1024 * 1024;

// The file's JSON, or none when it is missing, not a regular file (a symbolic link included),
// larger than largestFile or not JSON.
std::optional<boost::json::value> readJson(const std::filesystem::path& path);

}  // namespace QLSwitchFiles

// request.json in the container; without a container nothing is read or written.
struct QLSwitchOrderFile {
  std::optional<std::filesystem::path> container;

  // Writes the order; false without a container or when it cannot be written.
  bool put(const QLSwitchOrder& order) const;
  // Removes the file in any case and returns its order only when it is readable and fresh at
  // `now`: an order is used at most once.
  std::optional<QLSwitchOrder> take(Date now) const;

  friend bool operator==(const QLSwitchOrderFile&, const QLSwitchOrderFile&) = default;
};

// result.json in the container, as the application reads it. The container is where the
// group's folder is or will be: the first order makes it, and nothing is read from a folder
// that is missing or not to be used (groupContainer::existing).
struct QLSwitchResultReader {
  std::optional<std::filesystem::path> container;

  const std::optional<std::filesystem::path>& containerURL() const { return container; }
  // A reader on the group's shared folder, without a container when there is none.
  static QLSwitchResultReader live();
  // The current result; none without a container or a readable file.
  std::optional<QLSwitchResult> latest() const;
  // Makes the folder when missing, then writes the order.
  bool put(const QLSwitchOrder& order) const;
  // Stamps the pickup time into the result whose id is `id`; another order's result stays as
  // it is, byte for byte.
  void recordPickup(Date pickedUp, std::string_view id) const;

  friend bool operator==(const QLSwitchResultReader&, const QLSwitchResultReader&) = default;
};

}  // namespace letterwise
