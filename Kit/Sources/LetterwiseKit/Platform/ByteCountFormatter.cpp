#include "LetterwiseKit/Platform/ByteCountFormatter.hpp"

#include <array>
#include <cmath>
#include <charconv>

#include "LetterwiseKit/Platform/ICUModule.hpp"

namespace letterwise {
namespace {

struct Unit {
  const char* name;
  double size;
  int decimals;
};

constexpr std::array<Unit, 5> units{{
    {"KB", 1e3, 0},
    {"MB", 1e6, 1},
    {"GB", 1e9, 2},
    {"TB", 1e12, 2},
    {"PB", 1e15, 2},
}};

double roundHalfAway(double value, int decimals) {
  double scale = std::pow(10.0, decimals);
  return std::round(value * scale) / scale;  // std::round rounds half away from zero
}

std::string printNumber(double value, int decimals) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string text(buffer, result.ptr);
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

// The locale's digits, separators and grouping for a number already rounded to `decimals`,
// trailing zeros dropped as above.
std::string printNumber(double value, int decimals, std::string_view locale) {
  std::string out = ICUModule::get().localNumber(value, decimals, locale);
  if (out.empty()) return printNumber(value, decimals);
  return out;
}

// Zero, one and small counts have words of their own; larger ones a number and a unit.
template <typename Print>
std::string formatMagnitude(std::uint64_t bytes, const Print& print) {
  if (bytes == 0) return "Zero KB";
  if (bytes == 1) return "1 byte";
  if (bytes < 1000) return print(static_cast<double>(bytes), 0) + " bytes";
  double value = static_cast<double>(bytes);
  for (std::size_t i = 0; i < units.size(); ++i) {
    double rounded = roundHalfAway(value / units[i].size, units[i].decimals);
    // The unit is chosen after rounding, so 999,999 bytes is "1 MB", not "1000 KB".
    if (rounded < 1000.0 || i + 1 == units.size()) return print(rounded, units[i].decimals) + " " + units[i].name;
  }
  return {};
}

template <typename Print>
std::string formatSigned(std::int64_t bytes, const Print& print) {
  if (bytes < 0) return "-" + formatMagnitude(static_cast<std::uint64_t>(-(bytes + 1)) + 1, print);
  return formatMagnitude(static_cast<std::uint64_t>(bytes), print);
}

}  // namespace

std::string formatFileSize(std::int64_t bytes) {
  return formatSigned(bytes, [](double value, int decimals) { return printNumber(value, decimals); });
}

std::string formatFileSize(std::int64_t bytes, std::string_view locale) {
  return formatSigned(bytes, [&](double value, int decimals) { return printNumber(value, decimals, locale); });
}

}  // namespace letterwise
