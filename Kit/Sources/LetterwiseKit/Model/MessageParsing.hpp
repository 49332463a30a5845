#pragma once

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
};

}  // namespace letterwise
