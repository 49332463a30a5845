#pragma once

// What answers parse requests, in the service process for every connection and inside the
// application for the in-process transport: it reads the envelope, arms the watchdog, has the
// service core do the work, disarms, closes every descriptor it was given and answers.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "LetterwiseKit/Mailbox/MailboxLimits.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/MessageParsing.hpp"
#include "LetterwiseKit/ParseService/ParseServiceCore.hpp"
#include "LetterwiseKit/ParseService/ParseServiceInterface.hpp"
#include "LetterwiseKit/ParseService/ProcessWatchdog.hpp"
#include "LetterwiseKit/Platform/SerialQueue.hpp"

namespace letterwise {

class ParseServiceHost final : public ParseServiceXPC {
 public:
  // Makes the engine; throws when it cannot. Called at most once in the host's life.
  using MakeParser = std::function<std::unique_ptr<MessageParsing>()>;

  // No previewer: preview lines come from the beginning of their span.
  ParseServiceHost(std::unique_ptr<ProcessWatchdog> watchdog, MailboxLimits limits,
                   ParseServiceCore::Previewer previewer, MakeParser makeParser);
  ~ParseServiceHost() override;
  ParseServiceHost(const ParseServiceHost&) = delete;
  ParseServiceHost& operator=(const ParseServiceHost&) = delete;

  // Handles the request on the host's queue, one request at a time in arrival order, and
  // calls `reply` there with the answer. Returns at once.
  void perform(Bytes envelope, std::vector<int> files, Reply reply) override;

  // The answer to one request, synchronously. Every descriptor in `files` is closed before
  // it returns, also when the request could not be read. Not re-entrant: call it from one
  // serial queue.
  Bytes handle(const Bytes& request, const std::vector<int>& files);

  ProcessWatchdog& watchdog() { return *watchdog_; }

 private:
  MessageParsing& parser();

  std::unique_ptr<ProcessWatchdog> watchdog_;
  MakeParser makeParser_;
  // The engine once made, or why it could not be; kept for the host's life.
  std::unique_ptr<MessageParsing> parser_;
  std::exception_ptr parserFailure_;
  bool parserTried_ = false;
  MailboxLimits limits_;
  ParseServiceCore::Previewer previewer_;
  // Last, so it is the first to go: the work still queued runs while the rest is alive.
  SerialQueue queue_{"app.letterwise.parse.requests"};
};

}  // namespace letterwise
