#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/Enum.hpp"

namespace letterwise {

enum class MailFormat { eml, msg, emlx, mht, oft, tnef };

template <>
struct EnumNames<MailFormat> {
  static constexpr std::array<std::pair<MailFormat, std::string_view>, 6> table{{
      {MailFormat::eml, "eml"},
      {MailFormat::msg, "msg"},
      {MailFormat::emlx, "emlx"},
      {MailFormat::mht, "mht"},
      {MailFormat::oft, "oft"},
      {MailFormat::tnef, "tnef"},
  }};
};

// msg and oft are stored as compound files.
bool isCompoundFile(MailFormat format);

// The format of a message file, from its bytes first and its name second. Never fails.
MailFormat detectMailFormat(ByteView data, std::string_view filename);

// The byte count an Apple Mail .emlx first line declares; callers pass at most 2048 bytes.
std::optional<std::int64_t> emlxDeclaredLength(ByteView head);

// The message inside an .emlx file, without its count line and trailing property list. The
// count is taken when the property list, or the end of the file, follows right after that many
// bytes; otherwise the message runs to the property list (or to the end of the file) and
// `warning` says the count did not fit.
struct EmlxMessage {
  ByteView message;
  std::optional<std::string> warning;
};
EmlxMessage emlxMessage(ByteView data);

}  // namespace letterwise
