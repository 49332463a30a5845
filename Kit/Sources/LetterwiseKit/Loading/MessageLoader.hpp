#pragma once

// One message file to a LoadedMessage: read, recognised, refused when over the caller's
// size limit (before any parsing), parsed with the caller's engine, analysed.

#include <cstdint>
#include <filesystem>
#include <variant>

#include "LetterwiseKit/Analysis/AnalysisLimits.hpp"
#include "LetterwiseKit/Loading/LoadedMessage.hpp"
#include "LetterwiseKit/Model/ByteBuffer.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Model/MessageParsing.hpp"
#include "LetterwiseKit/Platform/FileDescriptor.hpp"

namespace letterwise::MessageLoader {

// How large a file may be: a byte count of the caller's, the per-format preview limit, or
// no limit at all.
struct Limit {
  struct Bytes {
    std::int64_t count;
  };
  struct Preview {};
  struct None {};
  std::variant<Bytes, Preview, None> value;

  static Limit bytes(std::int64_t count) { return {Bytes{count}}; }
  static Limit preview() { return {Preview{}}; }
  static Limit none() { return {None{}}; }
};

// 32 MiB, and twice that for Outlook compound files, which carry their bodies several
// times over and so run larger for the same message.
std::int64_t previewByteLimit(MailFormat format);

// Fails with MessageProblem fileGone or cannotOpen when the file cannot be read or is not a
// regular file (a pipe or a device is refused before a byte is read), with
// tooLargeToPreview when it is over the limit (one exactly at the limit passes); the
// engine's own errors pass unchanged.
LoadedMessage load(const std::filesystem::path& path, MessageParsing& parser, const Limit& limit,
                   const AnalysisLimits& analysis);

// The file at `path` opened for a load, for a process about to lose its file system; fails
// as load does when it cannot be opened or is not a regular file.
FileDescriptor open(const std::filesystem::path& path);

// The same from a file opened before (open()), for a process that can no longer open paths;
// `path` names the file and gives its format's name.
LoadedMessage load(const FileDescriptor& file, const std::filesystem::path& path, MessageParsing& parser,
                   const Limit& limit, const AnalysisLimits& analysis);

// The same without the analysis.
ParsedMessage load(const std::filesystem::path& path, MessageParsing& parser, const Limit& limit);

// A load in two steps, for a caller with other work to do with the message while it is
// analysed: the file read and parsed, with what its analysis reads, then the analysis.
struct Parsed {
  ParsedMessage message;
  ByteBuffer bytes;
  MailFormat format;
};
Parsed parse(const FileDescriptor& file, const std::filesystem::path& path, MessageParsing& parser,
             const Limit& limit);
// The analysis load() gives `message`, parsed from `parsed` (whose own message may have moved
// on since).
std::optional<MessageAnalysis> analyze(const ParsedMessage& message, const Parsed& parsed,
                                       const AnalysisLimits& analysis);

}  // namespace letterwise::MessageLoader
