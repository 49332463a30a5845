#pragma once

// Runs as the reducer makes them, for the tests of this area. Not "Run": inside a test body
// that names the fixture's own Run().

#include <optional>
#include <string>

#include "LetterwiseKit/HTML/HTMLReducer.hpp"

namespace letterwise::test {

using TextRun = HTMLReducer::Run;
using Role = TextRun::Role;

inline TextRun makeRun(std::string text, Role role = Role::body, std::optional<std::string> href = std::nullopt) {
  TextRun run;
  run.text = std::move(text);
  run.role = role;
  run.href = std::move(href);
  return run;
}

}  // namespace letterwise::test
