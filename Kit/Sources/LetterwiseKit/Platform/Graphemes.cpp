/*
 * Answers a zero count or empty text itself and passes everything else to ICU's module.
 */
#include "LetterwiseKit/Platform/Graphemes.hpp"

#include "LetterwiseKit/Platform/ICUModule.hpp"

namespace letterwise::unicode {

std::string graphemePrefix(std::string_view utf8, std::size_t count) {
  if (count == 0 || utf8.empty()) return {};
  return ICUModule::get().graphemePrefix(utf8, count);
}

}  // namespace letterwise::unicode
