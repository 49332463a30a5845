/*
 * Does the locale work with ICU and puts the functions into an ICUModule through addLocales, which
 * is how callers reach them. Where no locale is named, they read ICU's process-wide default, which
 * setCurrentLocale replaces. A collator keeps the locale it was made with, so a later change
 * doesn't reach it. The caller owns the collator and gives it back to freeCollator.
 */
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <cstring>
#include <memory>

#include "LetterwiseKit/Platform/ICUModule.hpp"

namespace letterwise {

struct ICUCollator {
  std::unique_ptr<icu::Collator> collator;
};

namespace icuModule {
namespace {

icu::Locale named(std::string_view identifier) { return icu::Locale(std::string(identifier).c_str()); }

std::string currentLocale() { return icu::Locale::getDefault().getName(); }

void setCurrentLocale(std::string_view identifier) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(named(identifier), status);
}

std::string groupedInteger(std::int64_t value, const std::string* locale) {
  UErrorCode status = U_ZERO_ERROR;
  auto formatted = icu::number::NumberFormatter::withLocale(locale ? named(*locale) : icu::Locale::getDefault())
                       .grouping(UNUM_GROUPING_AUTO)
                       .formatInt(value, status);
  std::string out;
  // toString can fail as well, so status is checked again below and a failure returns an empty
  // string.
  if (U_SUCCESS(status)) formatted.toString(status).toUTF8String(out);
  if (U_FAILURE(status)) return {};
  return out;
}

std::string localNumber(double value, int maxDecimals, std::string_view locale) {
  UErrorCode status = U_ZERO_ERROR;
  auto formatted = icu::number::NumberFormatter::withLocale(named(locale))
                       .precision(icu::number::Precision::minMaxFraction(0, maxDecimals))
                       .formatDouble(value, status);
  std::string out;
  if (U_SUCCESS(status)) formatted.toString(status).toUTF8String(out);
  if (U_FAILURE(status)) return {};
  return out;
}

// The country part of the identifier: "de_DE" gives "DE", and "de" gives an empty string.
std::string localeRegion(std::string_view locale) { return named(locale).getCountry(); }

ICUCollator* makeNameCollator() {
  icu::Locale locale = icu::Locale::getDefault();
  // The C locale's collation orders by code point, capitals first; a person who set no
  // locale still expects case to be ignored.
  if (std::strcmp(locale.getName(), "en_US_POSIX") == 0) locale = icu::Locale::getRoot();
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
  if (U_FAILURE(status) || !collator) {
    // ICU calls do nothing when handed a failed status, so it is cleared before the root collator
    // is tried.
    status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
  }
  // Secondary strength ignores case but still tells accents apart: "Resume" equals "resume", not
  // "résumé".
  collator->setStrength(icu::Collator::SECONDARY);
  collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
  return new ICUCollator{std::move(collator)};
}

std::string sortKey(const ICUCollator& collator, std::string_view utf8) {
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  std::string key(64, '\0');
  // getSortKey returns the full length needed, final zero included, even when the buffer is too
  // small. A key of 100 bytes fails the first pass at 64, fits the second at 100, and is returned
  // as 99.
  for (;;) {
    int32_t needed =
        collator.collator->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (needed <= static_cast<int32_t>(key.size())) {
      key.resize(needed > 0 ? static_cast<std::size_t>(needed) - 1 : 0);  // without the final zero byte
      return key;
    }
    key.resize(static_cast<std::size_t>(needed));
  }
}

int compareNames(const ICUCollator& collator, std::string_view a, std::string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  auto result = collator.collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                               icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  // ICU's result is -1, 0 or 1, so the cast keeps the sign callers test.
  return static_cast<int>(result);
}

void freeCollator(ICUCollator* collator) { delete collator; }

}  // namespace

void addLocales(ICUModule& module) {
  module.currentLocale = currentLocale;
  module.setCurrentLocale = setCurrentLocale;
  module.groupedInteger = groupedInteger;
  module.localNumber = localNumber;
  module.localeRegion = localeRegion;
  module.makeNameCollator = makeNameCollator;
  module.sortKey = sortKey;
  module.compareNames = compareNames;
  module.freeCollator = freeCollator;
}

}  // namespace icuModule
}  // namespace letterwise
