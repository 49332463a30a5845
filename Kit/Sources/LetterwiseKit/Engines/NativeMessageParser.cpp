#include "LetterwiseKit/Engines/NativeMessageParser.hpp"

#include "LetterwiseKit/MIME/NativeEML.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Outlook/NativeMSG.hpp"

namespace letterwise {

ParsedMessage NativeMessageParser::parse(ByteView data, const std::string& /*filename*/, MailFormat format) {
  switch (format) {
    case MailFormat::msg:
    case MailFormat::oft:
      return NativeMSG::parseCounting(data).message;
    case MailFormat::emlx:
      return NativeEML::parse(emlxMessage(data));
    case MailFormat::eml:
    case MailFormat::mht:
      return NativeEML::parse(data);
    case MailFormat::tnef:
      break;
  }
  throw MailParseError(std::string(tnefRefusal));
}

}  // namespace letterwise
