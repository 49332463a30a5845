#include "LetterwiseKit/Platform/Confusables.hpp"

#include "LetterwiseKit/Platform/ICUModule.hpp"

namespace letterwise::unicode {

bool isConfusableWithFullStop(char32_t cp) {
  // No ASCII character is taken for another here, and what is no scalar value is no character.
  if (cp < 0x80 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  return ICUModule::get().isConfusableWithFullStop(cp);
}

}  // namespace letterwise::unicode
