/*
 * Carries requests to the parse service over one socket at a time and gives each caller its reply
 * or an error. A request passes through the serial queue, which opens a link if none is usable,
 * records the handlers and sends the frame. The link's reader thread then matches replies to
 * handlers by order alone, first sent, first answered. A link that ends fails its waiting
 * requests, and the next request opens another; ending the connection itself is final.
 */
#include "LetterwiseKit/ParseService/ServiceConnection.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <deque>
#include <thread>

#include "LetterwiseKit/ParseService/ParseServiceLauncher.hpp"

namespace letterwise {

// One socket to the service with the requests waiting for their replies, in the order sent;
// the service answers each connection's requests in that order. A thread of its own reads
// the replies; when the socket ends, every waiting request gets the error.
struct ServiceConnection::Link {
  struct Waiting {
    Reply reply;
    ErrorHandler error;
  };

  explicit Link(FrameSocket socket) : socket(std::move(socket)) {}

  static void read(const std::shared_ptr<Link>& link, const PlatformErrorInfo& interrupted,
                   const PlatformErrorInfo& invalidated) {
    for (;;) {
      std::optional<FrameSocket::Frame> frame;
      try {
        frame = link->socket.receive();
      } catch (const PlatformError&) {
      }
      // End of stream and a failed receive both leave the frame empty, so either ends the link.
      if (!frame) break;
      for (int fd : frame->descriptors) ::close(fd);
      Waiting waiting;
      {
        std::lock_guard lock(link->mutex);
        if (link->waiting.empty()) continue;  // an answer nobody asked for
        waiting = std::move(link->waiting.front());
        link->waiting.pop_front();
      }
      // Called after the lock is released, so a slow reply handler doesn't hold up a sender that
      // needs the mutex.
      waiting.reply(std::move(frame->payload));
    }
    std::deque<Waiting> failed;
    {
      std::lock_guard lock(link->mutex);
      // Marking the link dead and taking the waiting requests happen under one lock. A sender
      // either queued its request before this and gets the error below, or sees the dead link and
      // reports the error itself; none is left unanswered.
      link->dead = true;
      failed.swap(link->waiting);
    }
    link->socket.shutdown();
    const auto& why = link->invalidated.load() ? invalidated : interrupted;
    for (auto& waiting : failed) waiting.error(why);
  }

  FrameSocket socket;
  std::mutex mutex;
  std::deque<Waiting> waiting;           // under mutex
  bool dead = false;                     // under mutex
  std::atomic<bool> invalidated{false};  // ended on purpose, not by the service's end
};

ServiceConnection::ServiceConnection(std::string serviceName, Opener opener, bool offersService)
    : serviceName_(std::move(serviceName)), opener_(std::move(opener)), offersService_(offersService) {}

// Queued tasks hold the connection, so this runs only when none is pending. The reader holds the
// link alone and outlives this; the shutdown ends its receive. The invalidation handler is not run
// from here.
ServiceConnection::~ServiceConnection() {
  invalidated_ = true;
  std::lock_guard lock(mutex_);
  if (link_) {
    link_->invalidated = true;
    link_->socket.shutdown();
  }
}

std::shared_ptr<ServiceConnection> ServiceConnection::toService(const std::string& serviceName) {
  return through(ParseServiceLauncher::forService(serviceName), serviceName);
}

std::shared_ptr<ServiceConnection> ServiceConnection::through(std::shared_ptr<ParseServiceLauncher> launcher,
                                                              const std::string& serviceName) {
  // With no launcher this is false, and perform then fails before it reaches the opener, which
  // would dereference the null launcher.
  bool found = launcher && launcher->executable().has_value();
  auto connection = std::make_shared<ServiceConnection>(
      serviceName, [launcher](bool previousEnded) { return launcher->connect(previousEnded); }, found);
  if (launcher) connection->setAbandonHandler([launcher] { launcher->kill(); });
  return connection;
}

PlatformErrorInfo ServiceConnection::error(long code, const std::string& why) const {
  return PlatformErrorInfo{std::string(PlatformErrorInfo::cocoaDomain), code, why, nullptr};
}

void ServiceConnection::setInvalidationHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  invalidationHandler_ = std::move(handler);
}

void ServiceConnection::setAbandonHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  abandonHandler_ = std::move(handler);
}

// Runs the handler at most once, however often the connection is ended. It is moved out and called
// without the lock, so it may call back into the connection. One set after the first run is never
// called.
void ServiceConnection::runInvalidationHandler() {
  std::function<void()> handler;
  {
    std::lock_guard lock(mutex_);
    if (invalidationHandled_) return;
    invalidationHandled_ = true;
    handler = std::move(invalidationHandler_);
  }
  if (handler) handler();
}

void ServiceConnection::perform(Bytes request, const std::vector<int>& files, Reply reply, ErrorHandler onError) {
  // Copies that this connection owns until they are written, whatever the caller does with
  // its own meanwhile.
  std::vector<int> copies;
  copies.reserve(files.size());
  // A failed copy stays in the list as -1 and is reported later on the queue, so the caller hears
  // of it through its error handler.
  for (int fd : files) copies.push_back(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  auto self = shared_from_this();
  queue_.async([self, request = std::move(request), copies = std::move(copies), reply = std::move(reply),
                onError = std::move(onError)]() mutable {
    auto closeCopies = [&copies] {
      for (int fd : copies) {
        if (fd >= 0) ::close(fd);
      }
      copies.clear();
    };
    const auto invalidated = self->error(invalidatedCode, "The connection to service named " + self->serviceName_ +
                                                              " was invalidated from this process.");
    if (self->invalidated_ || !self->offersService_) {
      closeCopies();
      onError(self->offersService_ ? invalidated
                                   : self->error(invalidatedCode, "the parse service is missing from the app"));
      return;
    }
    for (int fd : copies) {
      if (fd < 0) {
        closeCopies();
        onError(self->error(invalidatedCode, "A file of the request could not be passed on."));
        return;
      }
    }
    std::shared_ptr<Link> link;
    {
      std::lock_guard lock(self->mutex_);
      link = self->link_;
    }
    bool usable = false;
    if (link) {
      std::lock_guard lock(link->mutex);
      usable = !link->dead;
    }
    if (!usable) {
      try {
        // The argument is false for the first link and true when an earlier one has died, which
        // lets the launcher give an ending service time to go.
        link = std::make_shared<Link>(self->opener_(link != nullptr));
      } catch (const PlatformError& error) {
        closeCopies();
        onError(error.info);
        return;
      }
      {
        // The link is stored before the flag is read, while end() sets the flag before it reads
        // the link. Whichever comes second sees the other's write, so a link opened during
        // invalidation is still shut down.
        std::lock_guard lock(self->mutex_);
        self->link_ = link;
        // Invalidated while the link was being opened: it ends at once like the old one.
        if (self->invalidated_) {
          link->invalidated = true;
          link->socket.shutdown();
        }
      }
      auto interrupted =
          self->error(interruptedCode, "The connection to service named " + self->serviceName_ + " was interrupted.");
      std::thread([link, interrupted, invalidated] { Link::read(link, interrupted, invalidated); }).detach();
    }
    {
      std::lock_guard lock(link->mutex);
      if (link->dead) {
        closeCopies();
        onError(self->error(interruptedCode,
                            "The connection to service named " + self->serviceName_ + " was interrupted."));
        return;
      }
      // Queued before the send, because the answer can arrive before send returns and the reader
      // drops a reply that finds nobody waiting.
      link->waiting.push_back({std::move(reply), std::move(onError)});
    }
    try {
      link->socket.send(request, copies);
    } catch (const PlatformError&) {
      // The reader sees the end and answers every waiting request with the error.
      link->socket.shutdown();
    }
    closeCopies();
  });
}

void ServiceConnection::invalidate() { end(false); }

void ServiceConnection::giveUp() { end(true); }

void ServiceConnection::end(bool givenUp) {
  invalidated_ = true;
  std::shared_ptr<Link> link;
  {
    std::lock_guard lock(mutex_);
    link = link_;
  }
  bool abandoned = false;
  if (link) {
    {
      std::lock_guard lock(link->mutex);
      // Read before the shutdown below, after which the reader empties the list. Giving up with
      // one request open makes this true and calls the abandon handler; with none open, the
      // service is left running.
      abandoned = givenUp && !link->dead && !link->waiting.empty();
    }
    link->invalidated = true;
    link->socket.shutdown();
  }
  // Goes through the queue so that requests already queued get their errors before the
  // invalidation handler runs.
  queue_.async([self = shared_from_this(), abandoned] {
    if (abandoned) {
      std::function<void()> abandon;
      {
        std::lock_guard lock(self->mutex_);
        abandon = self->abandonHandler_;
      }
      if (abandon) abandon();
    }
    self->runInvalidationHandler();
  });
}

}  // namespace letterwise
