#pragma once

// POSIX extended regular expressions for the tests' log lines: std::regex recurses and its
// headers warn under the sanitizer build.

#include <regex.h>

#include <string>
#include <vector>

namespace letterwise::test {

// The first group of every match of `pattern` in `text`, or the whole match when it has none.
inline std::vector<std::string> patternMatches(const std::string& text, const std::string& pattern) {
  std::vector<std::string> found;
  regex_t compiled;
  if (::regcomp(&compiled, pattern.c_str(), REG_EXTENDED | REG_NEWLINE) != 0) return {"<bad pattern>"};
  regmatch_t groups[2];
  const char* at = text.c_str();
  while (::regexec(&compiled, at, 2, groups, 0) == 0 && groups[0].rm_eo > 0) {
    const regmatch_t& kept = groups[1].rm_so >= 0 ? groups[1] : groups[0];
    found.emplace_back(at + kept.rm_so, at + kept.rm_eo);
    at += groups[0].rm_eo;
  }
  ::regfree(&compiled);
  return found;
}

inline bool containsPattern(const std::string& text, const std::string& pattern) {
  return !patternMatches(text, pattern).empty();
}

inline bool matchesPattern(const std::string& text, const std::string& pattern) {
  return containsPattern(text, "^" + pattern + "$");
}

}  // namespace letterwise::test
