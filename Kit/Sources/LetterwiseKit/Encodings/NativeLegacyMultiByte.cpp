/*
 * Hands a body to the decoder of its multi-byte encoding and returns that decoder's text; it holds
 * no state and does no decoding itself.
 */
#include "LetterwiseKit/Encodings/NativeLegacyMultiByte.hpp"

#include "LetterwiseKit/Encodings/LegacyMultiByte/Big5.hpp"
#include "LetterwiseKit/Encodings/LegacyMultiByte/EUCJP.hpp"
#include "LetterwiseKit/Encodings/LegacyMultiByte/EUCKR.hpp"
#include "LetterwiseKit/Encodings/LegacyMultiByte/GB18030.hpp"
#include "LetterwiseKit/Encodings/LegacyMultiByte/ISO2022JP.hpp"
#include "LetterwiseKit/Encodings/LegacyMultiByte/ShiftJIS.hpp"

namespace letterwise::NativeLegacyMultiByte {

JSString decode(ByteView bytes, NativeTextDecoder::MultiByte encoding) {
  using MB = NativeTextDecoder::MultiByte;
  // An empty body gives empty text whatever the encoding, so the decoders below get at least one
  // byte from here.
  if (bytes.empty()) return {};
  switch (encoding) {
    case MB::iso2022JP:
      return decodeISO2022JP(bytes);
    case MB::eucJP:
      return decodeEUCJP(bytes);
    case MB::shiftJIS:
      return decodeShiftJIS(bytes);
    case MB::gbk:  // the Standard decodes gbk as gb18030
    case MB::gb18030:
      return decodeGB18030(bytes);
    case MB::big5:
      return decodeBig5(bytes);
    case MB::eucKR:
      return decodeEUCKR(bytes);
  }
  // Each enumerator has a case above, so only a value outside the enum gets here.
  return {};
}

}  // namespace letterwise::NativeLegacyMultiByte
