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
  letterwise::Bytes bytes;
  std::string filename;
  MailFormat format;
};

void refuseOverLimit(const Limit& limit, MailFormat format, std::int64_t size, const std::string& filename) {
  std::optional<std::int64_t> cap;
  if (const auto* bytes = std::get_if<Limit::Bytes>(&limit.value)) cap = bytes->count;
  if (std::holds_alternative<Limit::Preview>(limit.value)) cap = previewByteLimit(format);
  if (cap && size > *cap) {
    throw MessageProblem(MessageProblem::Kind::tooLargeToPreview,
                         filename + ": " + std::to_string(size) + " bytes, over the preview's " + std::to_string(*cap),
                         size, *cap);
  }
}

// Steps shared by both loads: recognise the file from its first bytes and refuse it when the
// size the file system gives is over the limit, before the rest is read; the format comes
// first because the preview limit depends on it. What was read is checked again, as a file
// may grow while it is read.
Read readChecked(const std::filesystem::path& path, const Limit& limit) {
  Read read;
  read.filename = path.filename().string();
  try {
    read.bytes = readWholeFile(path, [&](ByteView head, std::int64_t size) {
      refuseOverLimit(limit, detectMailFormat(head, read.filename), size, read.filename);
    });
  } catch (const MessageProblem&) {
    throw;
  } catch (const std::exception& error) {
    throw MessageProblem::opening(path, error);
  }
  read.format = detectMailFormat(read.bytes, read.filename);
  refuseOverLimit(limit, read.format, static_cast<std::int64_t>(read.bytes.size()), read.filename);
  return read;
}

}  // namespace

std::int64_t previewByteLimit(MailFormat format) {
  return isCompoundFile(format) ? 2 * previewBytes : previewBytes;
}

ParsedMessage load(const std::filesystem::path& path, MessageParsing& parser, const Limit& limit) {
  Read read = readChecked(path, limit);
  return parser.parse(read.bytes, read.filename, read.format);
}

LoadedMessage load(const std::filesystem::path& path, MessageParsing& parser, const Limit& limit,
                   const AnalysisLimits& analysis) {
  Read read = readChecked(path, limit);
  ParsedMessage message = parser.parse(read.bytes, read.filename, read.format);
  letterwise::Bytes source = MessageAnalyzer::source(read.bytes, read.format);
  auto report = MessageAnalyzer::analyze(message, ByteView(source), read.format, analysis);
  return {std::move(message), std::move(report)};
}

}  // namespace letterwise::MessageLoader
