#pragma once

// A time zone as the readers need one: its offset from UTC at an instant. A value that is
// cheap to copy; the zone data behind it is shared and never changes.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace letterwise {

class TimeZone {
 public:
  // The process's zone, as TZ or /etc/localtime set it when it is first asked for.
  static TimeZone current();
  static TimeZone utc();
  // A zone by its IANA identifier ("Europe/Berlin"); none for an identifier not known.
  static std::optional<TimeZone> named(std::string_view identifier);

  // Milliseconds that local time is ahead of UTC at the instant, daylight saving included;
  // 0 when the zone data cannot answer.
  double offsetAt(double utcMilliseconds) const;

  // The identifier named() takes back ("Europe/Berlin", "GMT+05:30").
  std::string identifier() const;

 private:
  struct Zone;
  explicit TimeZone(std::shared_ptr<const Zone> zone) : zone_(std::move(zone)) {}
  std::shared_ptr<const Zone> zone_;
};

}  // namespace letterwise
