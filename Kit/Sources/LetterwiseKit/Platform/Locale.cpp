/*
 * Forwards locale work to the functions held by ICUModule::get(), so no ICU header is needed here.
 * A NameOrder keeps one collator for its keys and comparisons, and its deleter returns that
 * collator to the same module to be freed.
 */
#include "LetterwiseKit/Platform/Locale.hpp"

#include "LetterwiseKit/Platform/ICUModule.hpp"

namespace letterwise::locale {

std::string current() { return ICUModule::get().currentLocale(); }

void setCurrent(std::string_view identifier) { ICUModule::get().setCurrentLocale(identifier); }

namespace {

std::string grouped(std::int64_t value, const std::string* locale) {
  std::string out = ICUModule::get().groupedInteger(value, locale);
  // An empty result means formatting failed; the plain digits stand in, so 50000 prints as
  // "50000".
  if (out.empty()) return std::to_string(value);
  return out;
}

}  // namespace

std::string groupedInteger(std::int64_t value) { return grouped(value, nullptr); }

std::string groupedInteger(std::int64_t value, std::string_view identifier) {
  // A null pointer selects the current locale, so a named one needs a string to point at.
  const std::string locale(identifier);
  return grouped(value, &locale);
}

void NameOrder::Free::operator()(ICUCollator* collator) const { ICUModule::get().freeCollator(collator); }

NameOrder::NameOrder() : collator_(ICUModule::get().makeNameCollator()) {}

NameOrder::~NameOrder() = default;

std::string NameOrder::sortKey(std::string_view utf8) const { return ICUModule::get().sortKey(*collator_, utf8); }

int NameOrder::compare(std::string_view a, std::string_view b) const {
  return ICUModule::get().compareNames(*collator_, a, b);
}

}  // namespace letterwise::locale
