/*
 * Words the note for items left off a capped list; zero reads as plural.
 */
#include "LetterwiseKit/Render/ListCaps.hpp"

namespace letterwise::ListCaps {

std::string moreNotListed(std::size_t more, std::string_view noun) {
  return std::to_string(more) + " more " + std::string(noun) + (more == 1 ? " is" : "s are") + " not listed";
}

}  // namespace letterwise::ListCaps
