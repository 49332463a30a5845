#pragma once

// The native parse engine: every supported format read with the system's own readers, no
// script runtime. Outlook files go to the Outlook reader, Internet messages to the MIME
// reader; TNEF files are left to the script engine.

#include <string>
#include <string_view>

#include "LetterwiseKit/Model/MessageParsing.hpp"

namespace letterwise {

class NativeMessageParser : public MessageParsing {
 public:
  static constexpr std::string_view name = "native";
  static constexpr std::string_view tnefRefusal =
      "The native engine does not read winmail.dat files; the JavaScriptCore engine does.";

  std::string engineName() const override { return std::string(name); }
  // The file name plays no part.
  ParsedMessage parse(ByteView data, const std::string& filename, MailFormat format) override;
  // Internet messages read in place give back the pages already read.
  ParsedMessage parseDiscarding(Bytes data, const std::string& filename, MailFormat format) override;
  ParsedMessage parseReleasing(std::span<std::uint8_t> data, const std::string& filename, MailFormat format) override;
  // Internet messages that are the file's own bytes are read from the file, not the mapping.
  ParsedMessage parseMappedFile(std::span<std::uint8_t> mapping, const ReadFileAt& readAt, const std::string& filename,
                                MailFormat format) override;
};

}  // namespace letterwise
