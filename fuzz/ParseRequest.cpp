// The parse service's envelopes and replies, and the preview's parses, as bytes from the other
// side of their sockets: any bytes decode or fail with a sentence, and what decodes maps back
// from its JSON to the same record. (Through text, Boost.JSON reads a number of a large
// exponent a unit in the last place off, so the records are compared through their JSON
// values.) A preview's parse never holds more attachments than its views list.
#include <boost/json/serialize.hpp>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "FuzzCheck.hpp"
#include "LetterwiseKit/ParseService/ParseEnvelope.hpp"
#include "LetterwiseKit/ParseService/ParseReply.hpp"
#include "LetterwiseKit/Render/ListCaps.hpp"
#include "PreviewOutcome.hpp"

namespace {

void requireListed(const letterwise::LoadedMessage& loaded) {
  using letterwise::ListCaps::attachments;
  const auto& message = loaded.message;
  fuzzcheck::require(message.attachmentNames.size() <= attachments);
  fuzzcheck::require(!message.evidence || message.evidence->attachments.size() <= attachments);
  fuzzcheck::require(!loaded.analysis || loaded.analysis->attachments.size() <= attachments);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace letterwise;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const ParseEnvelope envelope = decodeParseEnvelope(text);
    fuzzcheck::require(fromJson<ParseEnvelope>(toJson(envelope)) == envelope);
    (void)decodeParseEnvelope(encodeParseEnvelope(envelope));
  } catch (const std::exception& error) {
    fuzzcheck::require(error.what()[0] != '\0');
  }
  try {
    // Replies compare by the JSON they write.
    const boost::json::value written = toJson(decodeParseReply(text));
    fuzzcheck::require(boost::json::serialize(toJson(fromJson<ParseReply>(written))) ==
                       boost::json::serialize(written));
    (void)decodeParseReply(encodeParseReply(fromJson<ParseReply>(written)));
  } catch (const std::exception& error) {
    fuzzcheck::require(error.what()[0] != '\0');
  }
  try {
    const PreviewParse parse = decodePreviewParse(text);
    if (const auto* message = std::get_if<PreviewOutcome::Message>(&parse.outcome.value))
      requireListed(message->loaded);
    if (const auto* mailbox = std::get_if<PreviewOutcome::Mailbox>(&parse.outcome.value))
      if (const auto* first = std::get_if<LoadedMessage>(&mailbox->first)) requireListed(*first);
    (void)decodePreviewParse(encodePreviewParse(parse));
  } catch (const std::exception& error) {
    fuzzcheck::require(error.what()[0] != '\0');
  }
  return 0;
}
