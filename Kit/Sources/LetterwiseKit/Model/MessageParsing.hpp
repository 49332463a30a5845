#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Model/ParsedMessage.hpp"

namespace letterwise {

// A parse engine: synchronous, raises MailParseError for every failure it detects.
class MessageParsing {
 public:
  virtual ~MessageParsing() = default;
  virtual std::string engineName() const = 0;
  virtual ParsedMessage parse(ByteView data, const std::string& filename, MailFormat format) = 0;
  // The same record, for a file that nothing else reads: an engine may give the memory of
  // what it has read back as it goes, so the file and what is decoded from it are not held
  // whole at once.
  virtual ParsedMessage parseDiscarding(Bytes data, const std::string& filename, MailFormat format) {
    return parse(data, filename, format);
  }
  // The same for bytes the caller does not own, such as a file's mapping, which nothing
  // reads once the engine has: their pages may go back as they are read.
  virtual ParsedMessage parseReleasing(std::span<std::uint8_t> data, const std::string& filename, MailFormat format) {
    return parse(data, filename, format);
  }
  // Reads up to `into.size()` bytes of the file from `offset`, and says how many: fewer only
  // at the file's end.
  using ReadFileAt = std::function<std::size_t(std::uint64_t offset, std::span<std::uint8_t> into)>;
  // The same for a file's mapping whose bytes `readAt` reads too: an engine may read them into
  // a small buffer a step at a time instead of through the mapping.
  virtual ParsedMessage parseMappedFile(std::span<std::uint8_t> mapping, const ReadFileAt& /*readAt*/,
                                        const std::string& filename, MailFormat format) {
    return parseReleasing(mapping, filename, format);
  }
};

}  // namespace letterwise
