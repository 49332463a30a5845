#include "LetterwiseKit/Loading/MessageLoader.hpp"

#include <exception>
#include <string>

#include "LetterwiseKit/Analysis/MessageAnalyzer.hpp"
#include "LetterwiseKit/Platform/FileReader.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"

namespace letterwise::MessageLoader {
namespace {

constexpr std::int64_t previewBytes = 32 * 1024 * 1024;

struct Read {
  ByteBuffer bytes;
  std::string filename;
  MailFormat format;
};

std::optional<std::int64_t> capOf(const Limit& limit, MailFormat format) {
  if (const auto* bytes = std::get_if<Limit::Bytes>(&limit.value)) return bytes->count;
  if (std::holds_alternative<Limit::Preview>(limit.value)) return previewByteLimit(format);
  return std::nullopt;
}

// The most bytes the limit takes of a file of that format.
std::optional<std::int64_t> refuseOverLimit(const Limit& limit, MailFormat format, std::int64_t size,
                                            const std::string& filename) {
  const std::optional<std::int64_t> cap = capOf(limit, format);
  if (cap && size > *cap) {
    throw MessageProblem(MessageProblem::Kind::tooLargeToPreview,
                         filename + ": " + std::to_string(size) + " bytes, over the preview's " + std::to_string(*cap),
                         size, *cap);
  }
  return cap;
}

// Steps shared by both loads: recognise the file from its first bytes and refuse it when the
// size the file system gives is over the limit, before the rest is read; the format comes
// first because the preview limit depends on it. What was read is checked again, as a file
// may grow while it is read (the read stops one byte past the limit, so it cannot take more
// memory than the limit allows).
Read readChecked(const FileDescriptor* open, const std::filesystem::path& path, const Limit& limit) {
  Read read;
  read.filename = path.filename().string();
  try {
    auto admit = [&](ByteView head, std::int64_t size) {
      return refuseOverLimit(limit, detectMailFormat(head, read.filename), size, read.filename);
    };
    if (open) {
      read.bytes = readWholeFileUnfilled(*open, path, admit);
    } else {
      read.bytes = readWholeFileUnfilled(openRegularFile(path), path, admit);
    }
  } catch (const MessageProblem&) {
    throw;
  } catch (const std::exception& error) {
    throw MessageProblem::opening(path, error);
  }
  read.format = detectMailFormat(read.bytes, read.filename);
  refuseOverLimit(limit, read.format, static_cast<std::int64_t>(read.bytes.size()), read.filename);
  return read;
}

Parsed parsedFrom(Read read, MessageParsing& parser) {
  ParsedMessage message = parser.parse(read.bytes, read.filename, read.format);
  return {std::move(message), std::move(read.bytes), read.format};
}

LoadedMessage analysed(Parsed parsed, const AnalysisLimits& analysis) {
  auto report = analyze(parsed.message, parsed, analysis);
  return {std::move(parsed.message), std::move(report)};
}

}  // namespace

std::int64_t previewByteLimit(MailFormat format) { return isCompoundFile(format) ? 2 * previewBytes : previewBytes; }

FileDescriptor open(const std::filesystem::path& path) {
  try {
    return openRegularFile(path);
  } catch (const std::exception& error) {
    throw MessageProblem::opening(path, error);
  }
}

ParsedMessage load(const std::filesystem::path& path, MessageParsing& parser, const Limit& limit) {
  return parsedFrom(readChecked(nullptr, path, limit), parser).message;
}

LoadedMessage load(const std::filesystem::path& path, MessageParsing& parser, const Limit& limit,
                   const AnalysisLimits& analysis) {
  return analysed(parsedFrom(readChecked(nullptr, path, limit), parser), analysis);
}

LoadedMessage load(const FileDescriptor& file, const std::filesystem::path& path, MessageParsing& parser,
                   const Limit& limit, const AnalysisLimits& analysis) {
  return analysed(parsedFrom(readChecked(&file, path, limit), parser), analysis);
}

Parsed parse(const FileDescriptor& file, const std::filesystem::path& path, MessageParsing& parser,
             const Limit& limit) {
  return parsedFrom(readChecked(&file, path, limit), parser);
}

std::optional<MessageAnalysis> analyze(const ParsedMessage& message, const Parsed& parsed,
                                       const AnalysisLimits& analysis) {
  const auto source = MessageAnalyzer::source(parsed.bytes, parsed.format);
  return MessageAnalyzer::analyze(message, source.bytes(), parsed.format, analysis);
}

}  // namespace letterwise::MessageLoader
