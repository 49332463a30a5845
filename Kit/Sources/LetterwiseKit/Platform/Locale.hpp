#pragma once

// The user's locale where the system's words depend on it: grouped numbers in sentences and
// the file browser's order of names. Everything else in the library ignores the locale.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace letterwise {
struct ICUCollator;
}

namespace letterwise::locale {

// The user's locale ("en_US"), from the environment unless set.
std::string current();
// Sets the process's locale for what follows (programs at start, tests).
void setCurrent(std::string_view identifier);

// The locale's standard integer format, grouping separators included: "50,000" in English.
std::string groupedInteger(std::int64_t value);
// The same in a named locale ("de_DE" gives "50.000"), whatever the process's locale.
std::string groupedInteger(std::int64_t value, std::string_view identifier);

// Names in the order a file browser shows them: letter case ignored, runs of digits compared
// by value ("2.eml" before "10.eml"), the rules of the user's locale. Sort keys compare as
// bytes, so a long listing is keyed once rather than collated at every comparison.
class NameOrder {
 public:
  NameOrder();
  ~NameOrder();
  NameOrder(const NameOrder&) = delete;
  NameOrder& operator=(const NameOrder&) = delete;

  std::string sortKey(std::string_view utf8) const;
  // Negative, zero or positive.
  int compare(std::string_view a, std::string_view b) const;

 private:
  struct Free {
    void operator()(ICUCollator* collator) const;
  };
  std::unique_ptr<ICUCollator, Free> collator_;
};

}  // namespace letterwise::locale
