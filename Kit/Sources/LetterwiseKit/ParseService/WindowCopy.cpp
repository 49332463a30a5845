#include "LetterwiseKit/ParseService/WindowCopy.hpp"

#include <algorithm>
#include <array>

namespace letterwise::WindowCopy {

bool isPNG(ByteView bytes) {
  static constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

void keepOnlyPNG(ParsedMessage& message) {
  const auto dropped = std::erase_if(message.inlineParts, [](const MessageEvidence::Attachment& part) {
    const ByteView bytes = part.content;
    return !bytes.empty() && !isPNG(bytes);
  });
  if (dropped > 0 &&
      std::find(message.warnings.begin(), message.warnings.end(), notPNGWarning) == message.warnings.end())
    message.warnings.emplace_back(notPNGWarning);
}

void checkArrived(LoadedMessage& loaded) { keepOnlyPNG(loaded.message); }

}  // namespace letterwise::WindowCopy
