/*
 * Fills the time zone entries of an ICUModule, the table of functions through which TimeZone.cpp
 * reaches ICU. Zones made here belong to the caller, who hands them back through freeZone.
 */
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

#include "LetterwiseKit/Platform/ICUModule.hpp"

namespace letterwise {

struct ICUZone {
  std::unique_ptr<const icu::TimeZone> zone;
};

namespace icuModule {
namespace {

ICUZone* hostZone() { return new ICUZone{std::unique_ptr<const icu::TimeZone>(icu::TimeZone::createDefault())}; }

// getGMT() returns a zone that ICU itself owns, so it is cloned to give the unique_ptr one it may
// delete.
ICUZone* utcZone() { return new ICUZone{std::unique_ptr<const icu::TimeZone>(icu::TimeZone::getGMT()->clone())}; }

ICUZone* namedZone(std::string_view identifier) {
  // Passing the size as well means the view needs no terminating null.
  icu::UnicodeString id =
      icu::UnicodeString::fromUTF8(icu::StringPiece(identifier.data(), static_cast<int32_t>(identifier.size())));
  std::unique_ptr<const icu::TimeZone> zone(icu::TimeZone::createTimeZone(id));
  // ICU answers an unknown identifier with a zone named "Etc/Unknown" that acts as UTC.
  if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
  return new ICUZone{std::move(zone)};
}

void freeZone(ICUZone* zone) { delete zone; }

std::string zoneIdentifier(const ICUZone& zone) {
  icu::UnicodeString id;
  zone.zone->getID(id);
  std::string out;
  id.toUTF8String(out);
  return out;
}

double zoneOffset(const ICUZone& zone, double utcMilliseconds) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t raw = 0;
  int32_t dst = 0;
  // The false says the instant is UTC, not local time. Berlin in summer gives raw 3600000 and dst
  // 3600000, so the result is 7200000 ms.
  zone.zone->getOffset(utcMilliseconds, false, raw, dst, status);
  if (U_FAILURE(status)) return 0;
  return static_cast<double>(raw) + static_cast<double>(dst);
}

}  // namespace

void addTimeZones(ICUModule& module) {
  module.hostZone = hostZone;
  module.utcZone = utcZone;
  module.namedZone = namedZone;
  module.freeZone = freeZone;
  module.zoneIdentifier = zoneIdentifier;
  module.zoneOffset = zoneOffset;
}

}  // namespace icuModule
}  // namespace letterwise
