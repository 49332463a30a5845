#include "LetterwiseKit/Engines/NativeMessageParser.hpp"

#include "LetterwiseKit/MIME/NativeEML.hpp"
#include "LetterwiseKit/Model/MailParseError.hpp"
#include "LetterwiseKit/Model/ReadableMessage.hpp"
#include "LetterwiseKit/Outlook/NativeMSG.hpp"

namespace letterwise {

ParsedMessage NativeMessageParser::parse(ByteView data, const std::string& /*filename*/, MailFormat format) {
  switch (format) {
    case MailFormat::msg:
    case MailFormat::oft: {
      ParsedMessage message = NativeMSG::parseCounting(data).message;
      ReadableMessage::refuseWhenNothingWasRead(message, format);
      return message;
    }
    case MailFormat::emlx:
    case MailFormat::eml:
    case MailFormat::mht: {
      const ReadableMessage::Prepared prepared = ReadableMessage::internetMessage(data, format);
      ParsedMessage message = NativeEML::parse(prepared.bytes());
      message.warnings.insert(message.warnings.begin(), prepared.warnings().begin(), prepared.warnings().end());
      return message;
    }
    case MailFormat::tnef:
      break;
  }
  throw MailParseError(std::string(tnefRefusal));
}

}  // namespace letterwise
