#pragma once

// Finding the lines that start with a given byte in bytes that are mostly other lines: the
// mbox scan looks for "From " at line starts over gigabytes, the MIME reader for "--" through
// the bodies of large parts. Both run at the speed memory delivers.

#include <cstddef>
#include <cstdint>

#include "LetterwiseKit/Model/Bytes.hpp"

namespace letterwise {

// The offset of the first line feed at or after `from` that `next` follows, or data.size()
// when there is none. The widest vectors this processor has are chosen at the first call.
std::size_t findLineFeedBefore(ByteView data, std::size_t from, std::uint8_t next);

}  // namespace letterwise
