#include "LetterwiseKit/Platform/Uuid.hpp"

#include <uuid/uuid.h>

namespace letterwise {

std::string randomUuidString() {
  uuid_t uuid;
  ::uuid_generate_random(uuid);
  char text[37];
  ::uuid_unparse_upper(uuid, text);
  return std::string(text, 36);
}

bool isUuidString(std::string_view text) {
  // uuid_parse reads a C string: a text with a NUL inside must not pass by its prefix.
  if (text.size() != 36) return false;
  std::string terminated(text);
  uuid_t ignored;
  return ::uuid_parse(terminated.c_str(), ignored) == 0;
}

}  // namespace letterwise
