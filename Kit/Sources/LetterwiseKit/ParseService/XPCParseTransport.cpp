#include "LetterwiseKit/ParseService/XPCParseTransport.hpp"

#include <unistd.h>

#include "LetterwiseKit/ParseService/Once.hpp"

namespace letterwise {

struct XPCParseTransport::Slot {
  std::shared_ptr<ServiceConnection> connection;
  std::int64_t armedTimeouts = 0;
};

namespace {

// The time-out of one send; read and written on the main queue only.
struct Timeout {
  std::shared_ptr<DelayedTask> item;
  bool armed = false;
};

}  // namespace

XPCParseTransport::XPCParseTransport(MainQueue& main, std::string serviceName, Connect connect)
    : main_(main),
      serviceName_(std::move(serviceName)),
      connect_(std::move(connect)),
      slot_(std::make_shared<Slot>()) {}

XPCParseTransport::~XPCParseTransport() {
  if (slot_->connection) slot_->connection->invalidate();
}

std::int64_t XPCParseTransport::armedTimeouts() const { return slot_->armedTimeouts; }

std::shared_ptr<ServiceConnection> XPCParseTransport::currentConnection() {
  if (slot_->connection) return slot_->connection;
  auto connection = connect_ ? connect_() : ServiceConnection::toService(serviceName_);
  connection->setInvalidationHandler([&main = main_, weakSlot = std::weak_ptr<Slot>(slot_),
                                      weakConnection = std::weak_ptr<ServiceConnection>(connection)] {
    // A transport that is gone has nothing to forget, and its main queue may be gone too.
    auto alive = weakSlot.lock();
    if (!alive) return;
    main.async([weakSlot, weakConnection] {
      auto slot = weakSlot.lock();
      auto connection = weakConnection.lock();
      if (slot && connection && slot->connection == connection) slot->connection.reset();
    });
  });
  slot_->connection = connection;
  return connection;
}

void XPCParseTransport::send(Bytes request, std::vector<int> files, double timeout, Completion completion) {
  auto connection = currentConnection();
  auto timeoutState = std::make_shared<Timeout>();
  std::weak_ptr<Slot> weakSlot = slot_;
  MainQueue& main = main_;

  auto once = std::make_shared<Once<Result>>(
      [files, timeoutState, weakSlot, &main, completion = std::move(completion)](Result result) {
        for (int fd : files) ::close(fd);
        // The disarming step matters only while the transport (and so its main queue) lives.
        if (auto alive = weakSlot.lock()) {
          main.async([timeoutState, weakSlot] {
            if (!timeoutState->armed) return;
            timeoutState->armed = false;
            timeoutState->item->cancel();
            timeoutState->item.reset();
            if (auto slot = weakSlot.lock()) --slot->armedTimeouts;
          });
        }
        completion(std::move(result));
      });

  if (!connection->offersService()) {
    once->offer(TransportFailure::unavailable("the parse service is missing from the app"));
    return;
  }

  ++slot_->armedTimeouts;
  timeoutState->armed = true;
  timeoutState->item = main_.after(
      timeout, [timeoutState, once, weakSlot, weakConnection = std::weak_ptr<ServiceConnection>(connection)] {
        if (!timeoutState->armed) return;
        timeoutState->armed = false;
        timeoutState->item.reset();
        auto slot = weakSlot.lock();
        if (slot) --slot->armedTimeouts;
        // The answer is taken before the connection is given up: giving it up makes the
        // connection fail the open request at once, which must not win the race.
        once->offer(TransportFailure::timedOut());
        if (auto connection = weakConnection.lock()) {
          connection->giveUp();
          if (slot && slot->connection == connection) slot->connection.reset();
        }
      });

  connection->perform(
      std::move(request), files, [once](Bytes reply) { once->offer(std::move(reply)); },
      [once](const PlatformErrorInfo& error) {
        if (error.code == ServiceConnection::interruptedCode) {
          once->offer(TransportFailure::stopped());
        } else {
          once->offer(TransportFailure::unavailable(error.localizedDescription));
        }
      });
}

}  // namespace letterwise
