// Any text reads as an address header without a crash or a hang: groups no deeper than the
// parser's limit, and the loose address found in plain text lies inside the text.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCheck.hpp"
#include "LetterwiseKit/MIME/NativeAddressParser.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

using fuzzcheck::require;
using fuzzcheck::wellFormed;

namespace {

void check(const std::vector<letterwise::NativeAddressEntry>& entries, int depth) {
  require(depth <= letterwise::NativeAddressParser::maxDepth);
  for (const auto& entry : entries) {
    require(wellFormed(entry.name));
    if (entry.address) require(wellFormed(*entry.address));
    if (entry.group) check(*entry.group, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace letterwise;
  const auto text = utf8ToUtf16(ByteView(data, size));
  check(NativeAddressParser::parse(text), 0);
  if (const auto loose = NativeAddressParser::findLooseAddress(text))
    require(loose->first <= loose->second && loose->second <= text.size());
  return 0;
}
