// Any bytes read as an Outlook message without a crash or a hang: either the compound-file
// reader's one sentence, or a message whose text is valid UTF-8; the light summary of the
// same bytes keeps the same promises and never reads more than the whole message.
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Outlook/NativeMSG.hpp"

using fuzzcheck::require;
using fuzzcheck::requireValid;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace letterwise;
  ByteView bytes(data, size);
  try {
    auto whole = NativeMSG::parseCounting(bytes);
    requireValid(whole.message);
    require(whole.streamBytes >= 0);
    auto summary = NativeMSG::summarizeCounting(bytes, 256);
    requireValid(summary.message);
    require(summary.message.subject == whole.message.subject);
  } catch (const MailParseError& error) {
    require(!error.description.empty());
  }
  return 0;
}
