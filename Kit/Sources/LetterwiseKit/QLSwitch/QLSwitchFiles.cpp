/*
 * Turns the switch's records into sorted, indented JSON files in the shared container and reads
 * them back. An order goes out through QLSwitchResultReader::put, which has the folder made first,
 * and comes in through QLSwitchOrderFile::take, which also removes it. Results are read by
 * latest() and stamped by recordPickup(). Failures to read, parse or convert end as an empty
 * optional and failures to write as false, so callers see no reason for them.
 */
#include "LetterwiseKit/QLSwitch/QLSwitchFiles.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <system_error>
#include <vector>

#include <boost/json/serialize.hpp>

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Platform/AtomicFile.hpp"
#include "LetterwiseKit/Platform/FileDescriptor.hpp"
#include "LetterwiseKit/Platform/GroupContainer.hpp"

namespace letterwise {

namespace {

void appendNumber(std::string& out, const boost::json::value& v) {
  // 64 characters are ample: a 64-bit integer needs at most 20 and the shortest form of a double
  // at most 24, so the result's error code needs no test. A double of 3.0 comes out as 3, without
  // a decimal point.
  char buffer[64];
  std::to_chars_result written{};
  if (v.is_int64()) {
    written = std::to_chars(buffer, buffer + sizeof buffer, v.get_int64());
  } else if (v.is_uint64()) {
    written = std::to_chars(buffer, buffer + sizeof buffer, v.get_uint64());
  } else {
    double d = v.get_double();
    if (!std::isfinite(d)) throw JsonError("The JSON text could not be written: a number is not finite.");
    written = std::to_chars(buffer, buffer + sizeof buffer, d);
  }
  out.append(buffer, written.ptr);
}

// Appends the value where the text stands: the caller has already written the indent or key, and
// adds any comma or line end after it. With depth 0, members b = 1 and a = [] give "{", then "
// "a" : [],", then "  "b" : 1", then "}", each on its own line.
void appendPretty(std::string& out, const boost::json::value& v, std::size_t depth) {
  const std::string indent((depth + 1) * 2, ' ');
  const std::string closing(depth * 2, ' ');
  switch (v.kind()) {
    case boost::json::kind::object: {
      const auto& o = v.get_object();
      if (o.empty()) {
        out += "{}";
        return;
      }
      std::vector<const boost::json::key_value_pair*> members;
      for (const auto& member : o) members.push_back(&member);
      // Sorts pointers, so the caller's object keeps its own order and no member is copied.
      std::sort(members.begin(), members.end(), [](auto* a, auto* b) { return a->key() < b->key(); });
      out += "{\n";
      for (std::size_t i = 0; i < members.size(); ++i) {
        out += indent;
        out += boost::json::serialize(boost::json::string(members[i]->key()));
        out += " : ";
        appendPretty(out, members[i]->value(), depth + 1);
        out += i + 1 < members.size() ? ",\n" : "\n";
      }
      out += closing;
      out += '}';
      return;
    }
    case boost::json::kind::array: {
      const auto& a = v.get_array();
      if (a.empty()) {
        out += "[]";
        return;
      }
      out += "[\n";
      for (std::size_t i = 0; i < a.size(); ++i) {
        out += indent;
        appendPretty(out, a[i], depth + 1);
        out += i + 1 < a.size() ? ",\n" : "\n";
      }
      out += closing;
      out += ']';
      return;
    }
    case boost::json::kind::string:
      out += boost::json::serialize(v.get_string());
      return;
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
    case boost::json::kind::double_:
      appendNumber(out, v);
      return;
    case boost::json::kind::bool_:
      out += v.get_bool() ? "true" : "false";
      return;
    case boost::json::kind::null:
      out += "null";
      return;
  }
}

}  // namespace

std::string prettyJson(const boost::json::value& json) {
  std::string out;
  appendPretty(out, json, 0);
  return out;
}

bool QLSwitchFiles::writeJson(const boost::json::value& json, const std::filesystem::path& path) {
  try {
    // The whole text is built before the file is touched, so a number that is not finite gives
    // false and leaves the file as it was.
    return writeFileAtomically(path, prettyJson(json));
  } catch (...) {
    return false;
  }
}

std::optional<boost::json::value> QLSwitchFiles::readJson(const std::filesystem::path& path) {
  // Only a regular file of ours, read no further than the limit: a link to a device or a pipe
  // planted in its place must neither block the reader nor fill its memory.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  struct stat status {};
  // The test is made on the open descriptor, not on the path, so it holds for the very file that
  // is read below. A symbolic link has already failed to open because of O_NOFOLLOW.
  if (fd.get() < 0 || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  std::string text;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // Counting the bytes read, rather than trusting the size from fstat, also stops a file that
    // grows meanwhile. Exactly 4194304 bytes are still accepted, and the text passes that by at
    // most one buffer.
    if (static_cast<std::int64_t>(text.size()) > largestFile) return std::nullopt;
  }
  try {
    return parseJson(text);
  } catch (...) {
    return std::nullopt;
  }
}

bool QLSwitchOrderFile::put(const QLSwitchOrder& order) const {
  if (!container) return false;
  return QLSwitchFiles::write(order, *container / std::string(QLSwitch::requestFileName));
}

std::optional<QLSwitchOrder> QLSwitchOrderFile::take(Date now) const {
  if (!container) return std::nullopt;
  const std::filesystem::path file = *container / std::string(QLSwitch::requestFileName);
  auto json = QLSwitchFiles::readJson(file);
  std::error_code ignored;
  // Comes after the read but before any judgement, so a damaged or stale order is cleared away
  // too. A symbolic link is itself removed, not its target.
  std::filesystem::remove(file, ignored);
  if (!json) return std::nullopt;
  try {
    auto order = fromJson<QLSwitchOrder>(*json);
    if (!order.isFresh(now)) return std::nullopt;
    return order;
  } catch (...) {
    return std::nullopt;
  }
}

QLSwitchResultReader QLSwitchResultReader::live() { return {groupContainer::place(QLSwitch::groupID)}; }

bool QLSwitchResultReader::put(const QLSwitchOrder& order) const {
  // made() supplies the folder to write in; when it gives none, the order file has no container
  // and put answers false.
  return QLSwitchOrderFile{container ? groupContainer::made(*container) : std::nullopt}.put(order);
}

std::optional<QLSwitchResult> QLSwitchResultReader::latest() const {
  const auto folder = container ? groupContainer::existing(*container) : std::nullopt;
  if (!folder) return std::nullopt;
  auto json = QLSwitchFiles::readJson(*folder / std::string(QLSwitch::resultFileName));
  if (!json) return std::nullopt;
  try {
    return fromJson<QLSwitchResult>(*json);
  } catch (...) {
    return std::nullopt;
  }
}

void QLSwitchResultReader::recordPickup(Date pickedUp, std::string_view id) const {
  auto result = latest();
  // A result without an id matches no order, so it is never stamped.
  if (!result || !result->id || *result->id != id) return;
  // latest() found the folder there and fit for use.
  if (result->timing) result->timing->appPickedUpAt = pickedUp;
  QLSwitchFiles::write(*result, *container / std::string(QLSwitch::resultFileName));
}

}  // namespace letterwise
