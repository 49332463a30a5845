#pragma once

// What every fuzz target checks with: a broken promise aborts, so libFuzzer keeps the input.
#include <cstdlib>
#include <string>
#include <string_view>

#include "LetterwiseKit/Text/Utf8.hpp"

namespace fuzzcheck {

inline void require(bool condition) {
  if (!condition) std::abort();
}

inline bool isValidUtf8(const std::string& text) { return letterwise::validUtf8(std::string_view(text)) == text; }

}  // namespace fuzzcheck
