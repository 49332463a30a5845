#include "LetterwiseKit/Platform/Locale.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <cstring>

namespace letterwise::locale {

std::string current() { return icu::Locale::getDefault().getName(); }

void setCurrent(std::string_view identifier) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(icu::Locale(std::string(identifier).c_str()), status);
}

namespace {

std::string grouped(std::int64_t value, const icu::Locale& locale) {
  UErrorCode status = U_ZERO_ERROR;
  auto formatted =
      icu::number::NumberFormatter::withLocale(locale).grouping(UNUM_GROUPING_AUTO).formatInt(value, status);
  std::string out;
  if (U_SUCCESS(status)) formatted.toString(status).toUTF8String(out);
  if (U_FAILURE(status) || out.empty()) return std::to_string(value);
  return out;
}

}  // namespace

std::string groupedInteger(std::int64_t value) { return grouped(value, icu::Locale::getDefault()); }

std::string groupedInteger(std::int64_t value, std::string_view identifier) {
  return grouped(value, icu::Locale(std::string(identifier).c_str()));
}

struct NameOrder::Collator {
  std::unique_ptr<icu::Collator> icu;
};

NameOrder::NameOrder() : collator_(std::make_unique<Collator>()) {
  icu::Locale locale = icu::Locale::getDefault();
  // The C locale's collation orders by code point, capitals first; a person who set no
  // locale still expects case to be ignored.
  if (std::strcmp(locale.getName(), "en_US_POSIX") == 0) locale = icu::Locale::getRoot();
  UErrorCode status = U_ZERO_ERROR;
  collator_->icu.reset(icu::Collator::createInstance(locale, status));
  if (U_FAILURE(status) || !collator_->icu) {
    status = U_ZERO_ERROR;
    collator_->icu.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
  }
  collator_->icu->setStrength(icu::Collator::SECONDARY);
  collator_->icu->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
}

NameOrder::~NameOrder() = default;

std::string NameOrder::sortKey(std::string_view utf8) const {
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  std::string key(64, '\0');
  for (;;) {
    int32_t needed = collator_->icu->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (needed <= static_cast<int32_t>(key.size())) {
      key.resize(needed > 0 ? static_cast<std::size_t>(needed) - 1 : 0);  // without the final zero byte
      return key;
    }
    key.resize(static_cast<std::size_t>(needed));
  }
}

int NameOrder::compare(std::string_view a, std::string_view b) const {
  UErrorCode status = U_ZERO_ERROR;
  auto result = collator_->icu->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                                            icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  return static_cast<int>(result);
}

}  // namespace letterwise::locale
