#include "LetterwiseKit/Platform/TimeZone.hpp"

#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace letterwise {

struct TimeZone::Zone {
  std::unique_ptr<const icu::TimeZone> icuZone;
};

TimeZone TimeZone::current() {
  return TimeZone(std::make_shared<const Zone>(Zone{std::unique_ptr<const icu::TimeZone>(icu::TimeZone::createDefault())}));
}

TimeZone TimeZone::utc() {
  static const std::shared_ptr<const Zone> zone =
      std::make_shared<const Zone>(Zone{std::unique_ptr<const icu::TimeZone>(icu::TimeZone::getGMT()->clone())});
  return TimeZone(zone);
}

std::optional<TimeZone> TimeZone::named(std::string_view identifier) {
  icu::UnicodeString id = icu::UnicodeString::fromUTF8(icu::StringPiece(identifier.data(), static_cast<int32_t>(identifier.size())));
  std::unique_ptr<const icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
  // ICU answers an unknown identifier with a zone named "Etc/Unknown" that acts as UTC.
  if (!zone || *zone == icu::TimeZone::getUnknown()) return std::nullopt;
  return TimeZone(std::make_shared<const Zone>(Zone{std::move(zone)}));
}

std::string TimeZone::identifier() const {
  icu::UnicodeString id;
  zone_->icuZone->getID(id);
  std::string out;
  id.toUTF8String(out);
  return out;
}

double TimeZone::offsetAt(double utcMilliseconds) const {
  UErrorCode status = U_ZERO_ERROR;
  int32_t raw = 0;
  int32_t dst = 0;
  zone_->icuZone->getOffset(utcMilliseconds, false, raw, dst, status);
  if (U_FAILURE(status)) return 0;
  return static_cast<double>(raw) + static_cast<double>(dst);
}

}  // namespace letterwise
