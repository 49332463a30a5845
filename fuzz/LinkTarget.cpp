// Link destinations as messages give them, vetted before anything may offer them: a vetted
// target is a web address with a host or a mail address, its text holds no control character,
// space or mark that reorders text, and vetting its address again gives the same target.
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.hpp"
#include "LetterwiseKit/Links/LinkTarget.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace letterwise;
  using fuzzcheck::require;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto target = LinkTarget::make(text);
  if (!target) return 0;
  require(target->scheme() == "http" || target->scheme() == "https" || target->scheme() == "mailto");
  require(target->isMail() == !target->host().has_value());
  const std::string& address = target->address();
  require(fuzzcheck::isValidUtf8(address) && !address.empty());
  for (char32_t c : utf8ToCodePoints(address)) {
    require(c > 0x20 && !(c >= 0x7F && c <= 0x9F));
    require(c != 0x200E && c != 0x200F && !(c >= 0x202A && c <= 0x202E) && !(c >= 0x2066 && c <= 0x2069) &&
            c != 0x061C);
  }
  const auto again = LinkTarget::make(address);
  require(again && *again == *target);
  return 0;
}
