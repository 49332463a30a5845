// Any text reads as a date the script engine's way without a crash or a hang: nothing, or a
// whole number of milliseconds, in UTC and in a zone with daylight saving time alike.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJSDate.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

using fuzzcheck::require;

namespace {

void check(const std::u16string& text, const letterwise::TimeZone& zone) {
  const auto ms = letterwise::NativeJSDate::parse(text, zone);
  if (ms) require(std::isfinite(*ms) && std::trunc(*ms) == *ms);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace letterwise;
  static const TimeZone utc = TimeZone::utc();
  static const TimeZone berlin = TimeZone::named("Europe/Berlin").value_or(utc);
  const auto text = utf8ToUtf16(ByteView(data, size));
  check(text, utc);
  check(text, berlin);
  return 0;
}
