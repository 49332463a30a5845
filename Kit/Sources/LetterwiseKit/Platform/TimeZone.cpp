#include "LetterwiseKit/Platform/TimeZone.hpp"

#include <mutex>

#include "LetterwiseKit/Platform/ICUModule.hpp"

namespace letterwise {

// The ICU zone behind a TimeZone, made the first time a copy of it is asked anything: most
// parses read only dates that carry their offset, and never load ICU for the zone.
struct TimeZone::Zone {
  enum class Kind { host, utc, named };
  Kind kind;
  mutable std::once_flag made;
  mutable ICUZone* icu = nullptr;

  explicit Zone(Kind k, ICUZone* named = nullptr) : kind(k), icu(named) {}
  ~Zone() {
    if (icu) ICUModule::get().freeZone(icu);
  }
  Zone(const Zone&) = delete;
  Zone& operator=(const Zone&) = delete;

  const ICUZone& get() const {
    if (kind == Kind::named) return *icu;
    std::call_once(made, [this] {
      const ICUModule& module = ICUModule::get();
      icu = kind == Kind::host ? module.hostZone() : module.utcZone();
    });
    return *icu;
  }
};

TimeZone TimeZone::current() { return TimeZone(std::make_shared<const Zone>(Zone::Kind::host)); }

TimeZone TimeZone::utc() {
  static const std::shared_ptr<const Zone> zone = std::make_shared<const Zone>(Zone::Kind::utc);
  return TimeZone(zone);
}

std::optional<TimeZone> TimeZone::named(std::string_view identifier) {
  ICUZone* zone = ICUModule::get().namedZone(identifier);
  if (!zone) return std::nullopt;
  return TimeZone(std::make_shared<const Zone>(Zone::Kind::named, zone));
}

std::string TimeZone::identifier() const { return ICUModule::get().zoneIdentifier(zone_->get()); }

double TimeZone::offsetAt(double utcMilliseconds) const {
  return ICUModule::get().zoneOffset(zone_->get(), utcMilliseconds);
}

}  // namespace letterwise
