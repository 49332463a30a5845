// Host names and addresses as links write them: normalised, cut to their organisation, put in
// their ASCII and Unicode forms, Punycode both ways, IP literals in canonical form. Nothing
// crashes or hangs; Punycode gives back what it was given, as far as the decoder reads; an IP
// address's canonical text is its own canonical form; an organisation is its own
// organisation; the ASCII form is ASCII.
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.hpp"
#include "FuzzMessage.hpp"
#include "LetterwiseKit/Analysis/Links/Domains.hpp"
#include "LetterwiseKit/Analysis/Links/IPAddress.hpp"
#include "LetterwiseKit/Analysis/Links/Punycode.hpp"

namespace {

using namespace letterwise;
using fuzzcheck::isValidUtf8;
using fuzzcheck::require;

bool isAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzcheck::Pieces pieces(data, size);
  const std::string raw = pieces.text();
  const std::string label = pieces.text();

  const std::string host = Domains::normaliseHost(raw);
  require(isValidUtf8(host));
  const std::string organisation = Domains::registrable(host);
  require(isValidUtf8(organisation) && Domains::registrable(organisation) == organisation);
  const std::string ascii = Domains::asciiForm(host);
  require(isAscii(ascii) || ascii == host);
  require(isValidUtf8(Domains::unicodeForm(ascii)) && isValidUtf8(Domains::unicodeForm(raw)));
  (void)Domains::sameOrganisation(raw, label);
  if (auto domain = Domains::domainOfAddress(raw)) require(isValidUtf8(*domain));
  (void)Domains::isRecognisedTLD(label);

  if (auto encoded = Punycode::encode(label)) {
    require(isAscii(*encoded));
    // The decoder reads 256 code points at the most, far past any label a host may hold.
    if (encoded->size() <= 256) {
      const auto decoded = Punycode::decode(*encoded);
      require(decoded && *decoded == label);
    }
  }
  if (auto decoded = Punycode::decode(label)) require(isValidUtf8(*decoded));

  for (const std::string& text : {raw, label}) {
    if (auto host = IPAddress::parseHost(text)) {
      // The canonical text is a strict literal of itself.
      require(isAscii(*host));
      const auto strict = IPAddress::canonical(*host);
      require(strict && strict->text == *host && strict->v4.has_value() != strict->v6.has_value());
    }
    if (auto strict = IPAddress::canonical(text)) {
      const auto again = IPAddress::canonical(strict->text);
      require(again && *again == *strict);
      require(IPAddress::classify(text).has_value());
    }
  }
  return 0;
}
