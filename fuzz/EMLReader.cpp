// Any bytes read as an Internet message (MIME trees, encoded headers, nested messages,
// TNEF parts) without a crash or a hang: either one of the reader's limit sentences, or a
// message whose text is valid UTF-8, with every attachment's size its content's.
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.hpp"
#include "LetterwiseKit/MIME/NativeEML.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"

using fuzzcheck::require;
using fuzzcheck::requireValid;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace letterwise;
  static const TimeZone zone = TimeZone::named("America/New_York").value_or(TimeZone::utc());
  try {
    auto message = NativeEML::parse(ByteView(data, size), zone);
    requireValid(message);
    if (message.evidence)
      for (const auto& attachment : message.evidence->attachments)
        require(attachment.size == static_cast<std::int64_t>(attachment.content.size()));
  } catch (const MailParseError& error) {
    require(!error.description.empty());
  }
  return 0;
}
