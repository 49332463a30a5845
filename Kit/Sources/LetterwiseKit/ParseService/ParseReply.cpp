/*
 * Turns a reply into JSON text and back through the header's case list; decoding also checks a
 * loaded message, which encoding does not.
 */
#include "LetterwiseKit/ParseService/ParseReply.hpp"

#include "LetterwiseKit/Json/JsonText.hpp"
#include "LetterwiseKit/Json/TaggedCase.hpp"
#include "LetterwiseKit/ParseService/WindowCopy.hpp"

namespace letterwise {

// Out of line: inlined with an absent line, g++ 12 warns that the moved string may be
// uninitialised.
ParseReply ParseReply::previewed(std::optional<std::string> line) {
  ParseReply reply{Previewed{}};
  std::get<Previewed>(reply.value).line = std::move(line);
  return reply;
}

boost::json::value toJson(const ParseReply& reply) { return json::writeCase(reply); }

template <>
ParseReply fromJson<ParseReply>(const boost::json::value& json) {
  return json::readCase<ParseReply>(json);
}

std::string encodeParseReply(const ParseReply& reply) { return json::serializeFinite(toJson(reply)); }

ParseReply decodeParseReply(std::string_view text) {
  ParseReply reply = fromJson<ParseReply>(parseJson(text));
  // get_if gives null for summaries, preview and failed replies, so those pass straight through.
  // fromJson alone skips this check, so a caller that relies on it has to decode here.
  if (auto* loaded = std::get_if<ParseReply::Loaded>(&reply.value)) WindowCopy::checkArrived(loaded->message);
  return reply;
}

}  // namespace letterwise
