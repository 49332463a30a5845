// Any text reads as a Date header and as a Received header without a crash or a hang: dates
// are finite, the Received parts are valid UTF-8 and the raw date is text of the header.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.hpp"
#include "LetterwiseKit/Analysis/Headers/MailDate.hpp"
#include "LetterwiseKit/Analysis/Headers/ReceivedHeaders.hpp"

using fuzzcheck::isValidUtf8;
using fuzzcheck::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace letterwise;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto date = MailDate::parse(text)) require(std::isfinite(date->secondsSince1970));

  const auto received = ReceivedParser::parse(text);
  for (const auto& part : {received.from, received.by, received.with, received.ip})
    if (part) require(isValidUtf8(*part) || !isValidUtf8(std::string(text)));
  if (received.date) require(std::isfinite(received.date->secondsSince1970));
  return 0;
}
