#pragma once

// The parse service never opens a path: it measures and reads the spans of a request
// through the descriptors passed with it. Only positioned reads are used, so a descriptor's
// offset never moves and several spans may share one descriptor. Every failure is a
// MessageProblem without size and limit.

#include <cstdint>
#include <span>

#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/ParseService/ByteSpan.hpp"

namespace letterwise::SpanReader {

// The open descriptors of one request; span.file indexes them.
using Files = std::span<const int>;

// The bytes the span covers in its file now: from its offset to the end of the file, or
// its length when fewer. internalError for an index outside the files, cannotOpen when the
// file's status cannot be taken, fileGone for an offset before 0 or past the end.
std::int64_t spanSize(const ByteSpan& span, Files files);

// At most `max` bytes of the span from its start, in one buffer of the needed size; a file
// that shrank meanwhile gives fewer bytes, not an error. cannotOpen when a read fails.
Bytes read(const ByteSpan& span, Files files, std::int64_t max);

}  // namespace letterwise::SpanReader
