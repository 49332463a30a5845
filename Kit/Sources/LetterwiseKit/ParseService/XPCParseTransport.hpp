#pragma once

// The transport to the separate parse service. Each send waits for the first of three
// answers: the reply, an error of the connection, or its own time-out. A service that ends
// during a request (its watchdog, a crash) gives `stopped` and the next send starts a new
// one; a time-out gives `timedOut` and gives the connection up, so the next send makes a new
// one. Driven from the main queue: send, the connection slot and the time-outs live there.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "LetterwiseKit/ParseService/ParseTransport.hpp"
#include "LetterwiseKit/ParseService/ServiceConnection.hpp"
#include "LetterwiseKit/Platform/MainQueue.hpp"

namespace letterwise {

class XPCParseTransport final : public ParseTransport {
 public:
  using Connect = std::function<std::shared_ptr<ServiceConnection>()>;

  // `connect`, when given, makes each new connection in place of one to `serviceName`.
  XPCParseTransport(MainQueue& main, std::string serviceName, Connect connect);
  ~XPCParseTransport() override;
  XPCParseTransport(const XPCParseTransport&) = delete;
  XPCParseTransport& operator=(const XPCParseTransport&) = delete;

  // Call on the main queue. A service whose program is missing fails at once, on this
  // thread, with "the parse service is missing from the app".
  void send(Bytes request, std::vector<int> files, double timeout, Completion completion) override;

  // Time-outs armed and neither fired nor called off yet.
  std::int64_t armedTimeouts() const;

 private:
  struct Slot;

  std::shared_ptr<ServiceConnection> currentConnection();

  MainQueue& main_;
  std::string serviceName_;
  Connect connect_;
  // What the callbacks reach through weak references, so none outlives the transport's use.
  std::shared_ptr<Slot> slot_;
};

}  // namespace letterwise
