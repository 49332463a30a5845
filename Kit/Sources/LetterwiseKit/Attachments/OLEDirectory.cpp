#include "LetterwiseKit/Attachments/OLEDirectory.hpp"

namespace letterwise::OLEDirectory {

// The compound-file reader is not in the library yet; every compound file reads as one
// that the reader refuses, which callers already handle.
std::vector<std::string> names(ByteView, std::size_t) { return {}; }

}  // namespace letterwise::OLEDirectory
