#pragma once

// The names in a compound file's directory, for telling Office documents, Outlook
// messages and installers apart and for finding macro storages. Never fails.

#include <cstddef>
#include <string>
#include <vector>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise {
namespace OLEDirectory {

// The first `limit` directory names, root first, in the reader's depth-first order, as
// stored (not lower-cased); empty when the file is not a readable compound file.
std::vector<std::string> names(ByteView file, std::size_t limit);

}  // namespace OLEDirectory
}  // namespace letterwise
