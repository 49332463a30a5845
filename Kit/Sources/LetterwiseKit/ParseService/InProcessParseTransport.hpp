#pragma once

#include <memory>

#include "LetterwiseKit/ParseService/ParseServiceHost.hpp"
#include "LetterwiseKit/ParseService/ParseTransport.hpp"
#include "LetterwiseKit/Platform/SerialQueue.hpp"

namespace letterwise {

// Runs a parse service host inside this process on a queue of its own. The host is handed
// duplicates of the descriptors, and the caller's are closed before send returns, so the
// caller's files are never read under it. It never fails and ignores the time-out: the
// host's own problems travel in its reply.
class InProcessParseTransport final : public ParseTransport {
 public:
  explicit InProcessParseTransport(std::shared_ptr<ParseServiceHost> host);
  ~InProcessParseTransport() override;

  void send(Bytes request, std::vector<int> files, double timeout, Completion completion) override;

 private:
  std::shared_ptr<ParseServiceHost> host_;
  // Last, so it is the first to go: sends still queued finish while the host is alive.
  SerialQueue queue_{"app.letterwise.parse.inprocess"};
};

}  // namespace letterwise
