// Any bytes decode in each legacy multi-byte encoding (the first byte picks one) without a
// crash or a hang, to UTF-16 with no unpaired surrogate; ASCII text stays itself.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "FuzzCheck.hpp"
#include "LetterwiseKit/Encodings/NativeLegacyMultiByte.hpp"

using fuzzcheck::require;
using fuzzcheck::wellFormed;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace letterwise;
  using MultiByte = NativeTextDecoder::MultiByte;
  if (size == 0) return 0;
  constexpr MultiByte kinds[] = {MultiByte::shiftJIS, MultiByte::eucJP, MultiByte::iso2022JP, MultiByte::gbk,
                                 MultiByte::gb18030,  MultiByte::big5,  MultiByte::eucKR};
  const MultiByte kind = kinds[data[0] % std::size(kinds)];
  ByteView bytes(data + 1, size - 1);
  const auto text = NativeLegacyMultiByte::decode(bytes, kind);
  require(wellFormed(text));

  bool ascii = kind != MultiByte::iso2022JP;
  for (auto byte : bytes) ascii = ascii && byte < 0x80 && byte != 0x7E && byte != 0x5C;
  if (ascii) require(text == std::u16string(bytes.begin(), bytes.end()));
  return 0;
}
