/*
 * Pins down how the preview's settings are read from optional strings and how the stopped message
 * words a duration. Each test walks a table of inputs and expected results, so a wrong entry
 * reports itself and the rest still run. The tests that deal in decimal fractions switch the whole
 * process to a comma locale first and put C back at the end.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <variant>

#include "PreviewConfiguration.hpp"

namespace letterwise {
namespace {

using namespace PreviewConfiguration;

std::optional<std::int64_t> limitBytes(const MessageLoader::Limit& limit) {
  if (const auto* bytes = std::get_if<MessageLoader::Limit::Bytes>(&limit.value)) return bytes->count;
  return std::nullopt;
}

TEST(PreviewConfigurationTests, ByteLimitTakesWholePositiveMebibytesAndFallsBackToThePerFormatLimits) {
  struct Case {
    std::optional<std::string> value;
    std::optional<std::int64_t> bytes;  // none: the per-format preview limits
  };
  // A mebibyte is 1,048,576 bytes, so 8 gives 8,388,608. 8796093022207 is 2^43 - 1; times 2^20 it
  // is 2^63 - 2^20, which fits a signed 64-bit count, while one more gives 2^63, which does not.
  const Case cases[]{
      {"8", 8'388'608},
      {"+8", 8'388'608},
      {"1", 1'048'576},
      {"8796093022207", 8796093022207LL * 1'048'576},  // the largest count that fits
      {std::nullopt, std::nullopt},
      {"0", std::nullopt},
      {"-1", std::nullopt},
      {"1.5", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++8", std::nullopt},
      {"+-8", std::nullopt},
      {" 8", std::nullopt},
      {"8 ", std::nullopt},
      {"0x10", std::nullopt},
      {"9000000000000", std::nullopt},
      {"8796093022208", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto limit = byteLimit(c.value);
    EXPECT_EQ(limitBytes(limit), c.bytes) << c.value.value_or("<missing>");
    if (!c.bytes) {
      EXPECT_TRUE(std::holds_alternative<MessageLoader::Limit::Preview>(limit.value));
    }
  }
}

TEST(PreviewConfigurationTests, WatchdogSecondsReadTheWholeStringInAnyLocale) {
  // A locale with a decimal comma, where the machine has one.
  const char* chosen = std::setlocale(LC_ALL, "de_DE.UTF-8");
  struct Case {
    std::optional<std::string> value;
    double seconds;
    bool arms;
  };
  const double infinity = std::numeric_limits<double>::infinity();
  // A comma, a trailing space or an overflow such as 1e999 falls back to 20, while inf is read as
  // a number and does not arm. 2147483 is the last whole second whose milliseconds fit a signed
  // 32-bit integer.
  const Case cases[]{
      {std::nullopt, 20, true},
      {"abc", 20, true},
      {"", 20, true},
      {"2,5", 20, true},
      {"2.5 ", 20, true},
      {"1e999", 20, true},
      {"2.5", 2.5, true},
      {"+2.5", 2.5, true},
      {"20", 20, true},
      {"0.5", 0.5, true},
      {"0", 0, false},
      {"-3", -3, false},
      {"inf", infinity, false},
      {"2147483", 2147483, true},
      {"2147484", 2147484, false},
  };
  for (const auto& c : cases) {
    const double seconds = watchdogSeconds(c.value);
    EXPECT_EQ(seconds, c.seconds) << c.value.value_or("<missing>");
    EXPECT_EQ(armsWatchdog(seconds), c.arms) << c.value.value_or("<missing>");
  }
  // NaN is not greater than 0, so it turns the watchdog off.
  EXPECT_TRUE(std::isnan(watchdogSeconds("nan")));
  EXPECT_FALSE(armsWatchdog(watchdogSeconds("nan")));
  // A null result means the machine lacks the locale, so nothing was changed.
  if (chosen) std::setlocale(LC_ALL, "C");
}

TEST(PreviewConfigurationTests, TheStoppedDetailWritesTheShortestSecondsWithAFraction) {
  const char* chosen = std::setlocale(LC_ALL, "de_DE.UTF-8");
  // A whole number keeps a .0, but the exponent form of 1e21 takes no fraction.
  const std::pair<double, const char*> cases[]{
      {2.5, "The preview stopped after 2.5 s."},
      {20, "The preview stopped after 20.0 s."},
      {0.5, "The preview stopped after 0.5 s."},
      {0.1, "The preview stopped after 0.1 s."},
      {1e21, "The preview stopped after 1e+21 s."},
  };
  for (const auto& [seconds, detail] : cases) EXPECT_EQ(stoppedDetail(seconds), detail) << seconds;
  if (chosen) std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace letterwise
