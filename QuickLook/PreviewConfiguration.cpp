/*
 * Turns optional setting texts into a byte limit and a watchdog time, and words the message for a
 * stopped preview. Both readers drop a permitted "+", require from_chars to consume the whole
 * text, and otherwise fall back to a default.
 */
#include "PreviewConfiguration.hpp"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace letterwise::PreviewConfiguration {
namespace {

constexpr std::int64_t mebibyte = 1'048'576;

// from_chars takes no leading "+"; one is allowed when a digit or point follows it.
std::string_view withoutPlus(std::string_view text) {
  // "+5" becomes "5", while "+-5" and "++5" stay whole and fail to parse.
  if (text.size() >= 2 && text.front() == '+' && text[1] != '+' && text[1] != '-') text.remove_prefix(1);
  return text;
}

}  // namespace

MessageLoader::Limit byteLimit(const std::optional<std::string>& value) {
  if (!value) return MessageLoader::Limit::preview();
  std::string_view text = withoutPlus(*value);
  std::int64_t count = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count, 10);
  if (error != std::errc() || end != text.data() + text.size()) return MessageLoader::Limit::preview();
  // Checked by division before multiplying, so the product cannot overflow: the largest count
  // accepted is 8,796,093,022,207.
  if (count <= 0 || count > std::numeric_limits<std::int64_t>::max() / mebibyte) return MessageLoader::Limit::preview();
  return MessageLoader::Limit::bytes(count * mebibyte);
}

double watchdogSeconds(const std::optional<std::string>& value) {
  if (!value) return defaultWatchdogSeconds;
  std::string_view text = withoutPlus(*value);
  double seconds = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // A number too large or too small for a double counts as no number: the default stays safe.
  if (error != std::errc() || end != text.data() + text.size()) return defaultWatchdogSeconds;
  // "inf", "nan" and negative numbers pass through here; armsWatchdog() turns them away.
  return seconds;
}

// Any comparison with NaN is false, so NaN arms nothing.
bool armsWatchdog(double seconds) { return seconds > 0 && seconds <= longestWatchdogSeconds; }

std::string stoppedDetail(double seconds) {
  char buffer[64];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, seconds).ptr;
  std::string number(buffer, end);
  // 20 gives "20.0"; "1e+30" and "inf" stay as they are.
  if (number.find_first_of(".e") == std::string::npos && number.find_first_of("0123456789") != std::string::npos)
    number += ".0";
  return "The preview stopped after " + number + " s.";
}

}  // namespace letterwise::PreviewConfiguration
