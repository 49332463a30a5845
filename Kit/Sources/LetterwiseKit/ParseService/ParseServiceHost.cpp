/*
 * Answers encoded parse requests one after another on a serial queue. Each is decoded, worked on
 * by the service core while the watchdog is armed, and encoded again as a reply. The engine is
 * made when a request first needs it and then kept; nothing locks that state, so it relies on
 * requests never overlapping.
 */
#include "LetterwiseKit/ParseService/ParseServiceHost.hpp"

#include <unistd.h>

#include <string>

#include "LetterwiseKit/ParseService/ParseEnvelope.hpp"
#include "LetterwiseKit/ParseService/ParseReply.hpp"

namespace letterwise {

ParseServiceHost::ParseServiceHost(std::unique_ptr<ProcessWatchdog> watchdog, MailboxLimits limits,
                                   ParseServiceCore::Previewer previewer, MakeParser makeParser)
    : watchdog_(std::move(watchdog)),
      makeParser_(std::move(makeParser)),
      limits_(std::move(limits)),
      previewer_(std::move(previewer)) {}

ParseServiceHost::~ParseServiceHost() = default;

void ParseServiceHost::perform(Bytes envelope, std::vector<int> files, Reply reply) {
  queue_.async([this, envelope = std::move(envelope), files = std::move(files), reply = std::move(reply)] {
    reply(handle(envelope, files));
  });
}

MessageParsing& ParseServiceHost::parser() {
  // Set before the attempt, so a maker that throws is not called again: each later request that
  // needs the engine gets the stored exception.
  if (!parserTried_) {
    parserTried_ = true;
    try {
      parser_ = makeParser_();
      // A null engine becomes a stored failure like a thrown one, so the dereference at the end
      // never meets null.
      if (!parser_) throw std::runtime_error("no parsing engine");
    } catch (...) {
      parserFailure_ = std::current_exception();
    }
  }
  if (parserFailure_) std::rethrow_exception(parserFailure_);
  return *parser_;
}

Bytes ParseServiceHost::handle(const Bytes& request, const std::vector<int>& files) {
  std::optional<ParseReply> reply;
  std::optional<ParseEnvelope> envelope;
  try {
    envelope = decodeParseEnvelope(std::string_view(reinterpret_cast<const char*>(request.data()), request.size()));
  } catch (const std::exception& error) {
    reply = ParseReply::failed(MessageProblem(MessageProblem::Kind::internalError,
                                              std::string("The request could not be read: ") + error.what()));
  }
  // An unreadable envelope gives no watchdog time and no work; its failed reply is already set.
  if (envelope) {
    watchdog_->arm(envelope->watchdogSeconds);
    reply = ParseServiceCore::perform(*envelope, files, limits_, previewer_,
                                      [this]() -> MessageParsing& { return parser(); });
    watchdog_->disarm();
  }
  // The core reads through these descriptors, so they close only after it returns.
  for (int file : files) ::close(file);
  try {
    std::string text = encodeParseReply(*reply);
    return Bytes(text.begin(), text.end());
  } catch (const std::exception&) {
    // A reply that cannot be encoded becomes empty bytes, so perform still calls its callback.
    return {};
  }
}

}  // namespace letterwise
