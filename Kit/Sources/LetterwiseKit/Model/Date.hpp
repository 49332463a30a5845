#pragma once

namespace letterwise {

// An instant, as seconds since 1970-01-01 00:00:00 UTC. The JSON forms count from
// 2001-01-01 instead, the reference date of the parse protocol.
struct Date {
  static constexpr double referenceOffset = 978307200.0;  // 2001-01-01 in Unix seconds

  double secondsSince1970 = 0;

  static Date fromUnixSeconds(double seconds) { return Date{seconds}; }
  static Date fromMilliseconds(double ms) { return Date{ms / 1000.0}; }
  static Date fromReferenceSeconds(double seconds) { return Date{seconds + referenceOffset}; }
  double referenceSeconds() const { return secondsSince1970 - referenceOffset; }
  double milliseconds() const { return secondsSince1970 * 1000.0; }

  friend bool operator==(const Date&, const Date&) = default;
  friend auto operator<=>(const Date&, const Date&) = default;
};

}  // namespace letterwise
