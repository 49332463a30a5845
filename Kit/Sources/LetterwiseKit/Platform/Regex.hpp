#pragma once

// Regular expressions over ICU (through its module, Platform/ICUModule.hpp): linear-enough,
// never recursive on the input, and with Unicode semantics for \s and friends. std::regex is
// not used anywhere. A pattern is compiled, and ICU loaded, when it is first made.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace letterwise {

struct ICURegex;

class Regex {
 public:
  enum Options : unsigned { none = 0, caseInsensitive = 1, multiline = 2, dotAll = 4 };

  struct Match {
    std::size_t start = 0;  // UTF-16 offsets into the searched text
    std::size_t end = 0;
  };

  // The pattern is ours, never a message's: a bad one is a programming error and throws.
  explicit Regex(std::string_view pattern, unsigned options = none);
  ~Regex();
  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;

  bool search(std::u16string_view text) const;
  bool search(std::string_view utf8) const;
  std::optional<Match> firstMatch(std::u16string_view text, std::size_t from = 0) const;
  // Every non-overlapping match, left to right, with one matcher for the whole text (an
  // empty match moves the search on by one unit).
  std::vector<Match> allMatches(std::u16string_view text) const;
  // Every match replaced by the replacement taken literally (no group references).
  std::u16string replaceAll(std::u16string_view text, std::u16string_view replacement) const;

 private:
  struct Free {
    void operator()(ICURegex* regex) const;
  };
  std::unique_ptr<ICURegex, Free> pattern_;
};

}  // namespace letterwise
