// Any bytes decompress as a compressed RTF body without a crash or a hang: a bad header is
// the one documented failure, the output is at most eight times the bytes after the header, a
// cap gives a prefix of the whole output, and whatever comes out (and the bytes themselves)
// de-encapsulates to text that converts to valid UTF-8. The text may hold an unpaired
// surrogate: \u takes any 16-bit value, as the script engine does.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Outlook/NativeLZFu.hpp"
#include "LetterwiseKit/Outlook/NativeRTF.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

using fuzzcheck::isValidUtf8;
using fuzzcheck::require;

namespace {

void deencapsulate(letterwise::ByteView rtf) {
  using namespace letterwise;
  auto result = NativeRTF::deencapsulate(rtf);
  require(isValidUtf8(utf16ToUtf8(result.text)));
  if (result.html) {
    require(isValidUtf8(utf16ToUtf8(*result.html)));
    (void)NativeRTF::htmlToRoughText(*result.html);
  }
  (void)NativeRTF::encapsulatesHtml(rtf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace letterwise;
  ByteView bytes(data, size);
  try {
    const Bytes whole = NativeLZFu::decompress(bytes);
    // No header makes more than eight bytes of each byte after it.
    require(whole.size() <= 8 * (size - 16));
    const std::size_t cap = size == 0 ? 0 : data[size - 1] * 4;
    const Bytes capped = NativeLZFu::decompress(bytes, cap);
    require(capped.size() <= cap);
    require(capped.size() == std::min(cap, whole.size()));
    require(std::equal(capped.begin(), capped.end(), whole.begin()));
    deencapsulate(ByteView(whole.data(), whole.size()));
  } catch (const MailParseError& error) {
    require(!error.description.empty());
  }
  deencapsulate(bytes);
  return 0;
}
