#pragma once

// One connection of the application to the parse service, standing in for the platform's
// connection to a service: requests go out in order, each answered by its reply or by an
// error. When the service's process ends, every open request gets the "interrupted" error
// and the connection stays usable: the next request opens a new link, which starts a new
// service. Once invalidated, a connection stays unusable and its invalidation handler runs
// once.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Confinement/FrameSocket.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"
#include "LetterwiseKit/Platform/SerialQueue.hpp"

namespace letterwise {

class ParseServiceLauncher;

class ServiceConnection : public std::enable_shared_from_this<ServiceConnection> {
 public:
  // The codes of the platform's connection errors that this connection reports.
  static constexpr long interruptedCode = 4097;
  static constexpr long invalidatedCode = 4099;

  // A new link to the service, told whether the service ended the link before it; throws
  // PlatformError.
  using Opener = std::function<FrameSocket(bool previousEnded)>;
  using Reply = std::function<void(Bytes reply)>;
  using ErrorHandler = std::function<void(const PlatformErrorInfo& error)>;

  // A connection that opens its links with `opener`. Without a service behind it
  // (`offersService` false) every request is refused.
  ServiceConnection(std::string serviceName, Opener opener, bool offersService = true);
  ~ServiceConnection();
  ServiceConnection(const ServiceConnection&) = delete;
  ServiceConnection& operator=(const ServiceConnection&) = delete;

  // A connection to the service of that name through its launcher.
  static std::shared_ptr<ServiceConnection> toService(const std::string& serviceName);
  // A connection to the service that `launcher` starts.
  static std::shared_ptr<ServiceConnection> through(std::shared_ptr<ParseServiceLauncher> launcher,
                                                    const std::string& serviceName);

  // False when the service's program is not there to start.
  bool offersService() const { return offersService_; }

  // Runs once, on a thread of the connection, after the connection is invalidated.
  void setInvalidationHandler(std::function<void()> handler);
  // Runs on a thread of the connection when it is given up on (giveUp) while requests still
  // wait for their replies: the service may be held up in one of them.
  void setAbandonHandler(std::function<void()> handler);

  // Sends one request with copies of `files` (the caller keeps its own and closes them when
  // it likes). Exactly one of `reply` and `error` is called, on a thread of the connection.
  void perform(Bytes request, const std::vector<int>& files, Reply reply, ErrorHandler error);

  // Ends the connection for good: open requests get the "invalidated" error.
  void invalidate();
  // The same, for a request that had no answer in time.
  void giveUp();

  const std::string& serviceName() const { return serviceName_; }

 private:
  struct Link;

  PlatformErrorInfo error(long code, const std::string& why) const;
  void end(bool givenUp);
  void runInvalidationHandler();

  std::string serviceName_;
  Opener opener_;
  bool offersService_;
  std::mutex mutex_;
  std::function<void()> invalidationHandler_;  // under mutex_
  bool invalidationHandled_ = false;           // under mutex_
  std::function<void()> abandonHandler_;       // under mutex_
  std::shared_ptr<Link> link_;                 // under mutex_
  std::atomic<bool> invalidated_{false};
  // Writes requests, so the caller never waits on the service. Last, so it goes first.
  SerialQueue queue_{"app.letterwise.parse.connection"};
};

}  // namespace letterwise
