#pragma once

// What the ICU module hands the library: every call into ICU, behind one table. ICU costs a
// program more to load (three libraries, two thousand relocations, its data) than a small
// message costs to parse, and a parse needs it at most for the time zone of a date that names
// none. Text that is all ASCII is answered on this side wherever ICU's answer is fixed.
//
// ICU's objects stay on the module's side, behind the opaque handles below, which the module
// makes and frees; everything else crosses by value.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Platform/Regex.hpp"

namespace letterwise {

struct ICUZone;
struct ICURegex;
struct ICUDateFormat;
struct ICUCollator;

struct ICUModule {
  // Case mapping, full and locale-independent, and simple case folding.
  std::u16string (*toLowerFull)(std::u16string_view text);
  std::u16string (*toUpperFull)(std::u16string_view text);
  char32_t (*foldCase)(char32_t codePoint);
  // Properties of the Unicode Character Database.
  bool (*isWhiteSpace)(char32_t codePoint);
  bool (*isSpaceSeparator)(char32_t codePoint);  // general category Zs
  bool (*isFormat)(char32_t codePoint);          // general category Cf
  bool (*isAlphabetic)(char32_t codePoint);
  bool (*isDecimalDigit)(char32_t codePoint);  // general category Nd
  bool (*hasNumericType)(char32_t codePoint);
  bool (*isDefaultIgnorable)(char32_t codePoint);
  // Normal forms; text ICU cannot normalise is returned or compared as it is.
  std::string (*nfkc)(std::string_view utf8);
  bool (*canonicallyEquivalent)(std::string_view a, std::string_view b);
  // Calls visit(start, end) for each user-perceived character until it returns false; false
  // when no break iterator could be made (nothing was visited).
  bool (*forEachCharacter)(std::string_view utf8, const std::function<bool(std::size_t, std::size_t)>& visit);
  std::string (*graphemePrefix)(std::string_view utf8, std::size_t count);
  bool (*isConfusableWithFullStop)(char32_t codePoint);

  // Regular expressions; compileRegex throws std::invalid_argument for a bad pattern.
  ICURegex* (*compileRegex)(std::string_view pattern, unsigned options);
  void (*freeRegex)(ICURegex* regex);
  std::optional<Regex::Match> (*firstMatch)(const ICURegex& regex, std::u16string_view text, std::size_t from);
  std::vector<Regex::Match> (*allMatches)(const ICURegex& regex, std::u16string_view text);

  // Time zones: the host's as TZ or /etc/localtime name it, UTC, or one by identifier (none
  // for an identifier ICU does not know).
  ICUZone* (*hostZone)();
  ICUZone* (*utcZone)();
  ICUZone* (*namedZone)(std::string_view identifier);
  void (*freeZone)(ICUZone* zone);
  std::string (*zoneIdentifier)(const ICUZone& zone);
  double (*zoneOffset)(const ICUZone& zone, double utcMilliseconds);

  // Dates in a zone named by its identifier. dateStyle and timeStyle are ICU's
  // DateFormat::EStyle (kNone for none); a pattern is ICU's date symbols in the locale.
  std::string (*formatDateStyle)(double milliseconds, int dateStyle, int timeStyle, std::string_view locale,
                                 const std::string& zone);
  std::string (*formatDatePattern)(double milliseconds, std::string_view pattern, std::string_view locale,
                                   const std::string& zone);
  // The locale's pattern for a skeleton ("yMMMd"); none when the locale has no generator.
  ICUDateFormat* (*makeSkeletonFormat)(std::string_view skeleton, std::string_view locale, const std::string& zone);
  std::string (*formatWith)(const ICUDateFormat& format, double milliseconds);
  void (*freeDateFormat)(ICUDateFormat* format);

  // Locales: the process's, numbers as a locale writes them (empty when ICU cannot), a
  // locale's region, and the file browser's collation.
  std::string (*currentLocale)();
  void (*setCurrentLocale)(std::string_view identifier);
  std::string (*groupedInteger)(std::int64_t value, const std::string* locale);  // null: the process's
  std::string (*localNumber)(double value, int maxDecimals, std::string_view locale);
  std::string (*localeRegion)(std::string_view locale);
  ICUCollator* (*makeNameCollator)();
  std::string (*sortKey)(const ICUCollator& collator, std::string_view utf8);
  int (*compareNames)(const ICUCollator& collator, std::string_view a, std::string_view b);
  void (*freeCollator)(ICUCollator* collator);

  static constexpr const char* entryName = "letterwiseICU";

  // The table, the module loaded the first time anything asks. Fails with a PlatformError
  // when the module is missing.
  static const ICUModule& get();

  // What loading the module reads: the module, the ICU libraries, the loader's cache, and the
  // files naming the host's time zone. A process that loses its file system keeps these
  // readable, so that it loads ICU only if a message needs it.
  static std::vector<std::filesystem::path> files();
};

// The parts of the table each of the module's files fills.
namespace icuModule {
void addUnicode(ICUModule& module);
void addGraphemes(ICUModule& module);
void addConfusables(ICUModule& module);
void addRegex(ICUModule& module);
void addTimeZones(ICUModule& module);
void addDates(ICUModule& module);
void addLocales(ICUModule& module);
}  // namespace icuModule

}  // namespace letterwise
