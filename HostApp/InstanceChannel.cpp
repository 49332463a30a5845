/*
 * Makes a launch either the sender of its paths or the listener for later ones. start() prepares
 * the folder, takes the lock, tries the socket with sendTo() and, only when nobody answers, goes
 * on to listen(). The sender works with blocking waits, as it runs before any event loop; the
 * listener works by signals from accept() on. One connection carries one message, and the sender's
 * disconnect marks its end.
 */
#include "InstanceChannel.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "InstanceMessage.hpp"

namespace letterwise {

namespace {

// Held while a launch decides whether to hand over or to listen, so that two launches at
// once do not both take the socket.
class FolderLock {
 public:
  // Waits in flock() while another launch holds the lock. O_NOFOLLOW makes the open fail on a
  // symbolic link, and O_CLOEXEC keeps the descriptor, and so the lock, out of programs started
  // later.
  explicit FolderLock(const std::filesystem::path& file)
      : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  // Closing the descriptor releases the lock; the file stays for the next launch.
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice.
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

}  // namespace

std::optional<uid_t> InstanceChannel::socketPeerUid(int descriptor) {
  struct ucred credentials {};
  socklen_t size = sizeof credentials;
  // A result of another size would leave the fields partly filled, so it counts as unknown.
  if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
    return std::nullopt;
  return credentials.uid;
}

std::optional<std::filesystem::path> InstanceChannel::defaultFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return std::nullopt;
  return std::filesystem::path(runtime) / "letterwise";
}

InstanceChannel::InstanceChannel(std::filesystem::path folder, PeerUid peerUid)
    : folder_(std::move(folder)), peerUid_(std::move(peerUid)) {}

// Defined here because the header only declares QLocalServer, and unique_ptr needs the whole type
// to delete it.
InstanceChannel::~InstanceChannel() = default;

std::optional<std::string> InstanceChannel::prepareFolder() const {
  // A folder left by an earlier launch is expected; the checks below decide whether it will do.
  if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST)
    return folder_.string() + ": " + std::strerror(errno);
  struct stat status {};
  // lstat() looks at the entry itself, so a symbolic link fails the folder check instead of being
  // followed.
  if (::lstat(folder_.c_str(), &status) != 0) return folder_.string() + ": " + std::strerror(errno);
  if (!S_ISDIR(status.st_mode)) return folder_.string() + " is not a folder";
  if (status.st_uid != ::geteuid()) return folder_.string() + " belongs to another user";
  // The mask takes in the special bits too: a folder at 0755 or 01700 is set back to 0700.
  if ((status.st_mode & 07777) != 0700 && ::chmod(folder_.c_str(), 0700) != 0)
    return folder_.string() + ": " + std::strerror(errno);
  return std::nullopt;
}

InstanceChannel::Start InstanceChannel::start(const std::vector<std::filesystem::path>& paths) {
  if (auto problem = prepareFolder()) {
    failure_ = *problem;
    return Start::unavailable;
  }
  // Held until the function returns, so it covers both the attempt to send and the start of
  // listening.
  FolderLock lock(folder_ / lockName);
  if (auto sent = sendTo(paths)) return *sent ? Start::handedOver : Start::refused;
  return listen() ? Start::listening : Start::unavailable;
}

std::optional<bool> InstanceChannel::sendTo(const std::vector<std::filesystem::path>& paths) {
  QLocalSocket socket;
  const QString name = QString::fromStdString(socketPath().string());
  socket.connectToServer(name);
  // No connection means no running instance, which start() takes as leave to listen. Failures
  // after this point return false, since an instance is there.
  if (!socket.waitForConnected(2000)) return std::nullopt;
  std::vector<std::filesystem::path> absolute;
  for (const auto& path : paths) {
    if (path.empty()) continue;
    std::error_code error;
    // Resolved here because the running instance has another working directory: from /home/a,
    // ../b/x.eml becomes /home/b/x.eml.
    auto made = std::filesystem::absolute(path, error);
    if (error) {
      failure_ = "cannot hand over " + path.string() + ": " + error.message();
      return false;
    }
    absolute.push_back(made.lexically_normal());
  }
  // An empty list still gives one message, so the running instance hears of a launch without
  // paths.
  const auto messages = InstanceMessage::encodeWithinCaps(absolute);
  if (!messages) {
    failure_ = "cannot hand over a path longer than " + std::to_string(InstanceMessage::maxBytes) + " bytes";
    return false;
  }
  // The running instance drops a message past its caps whole, so a long list goes as several.
  for (std::size_t index = 0; index < messages->size(); ++index) {
    // The first message uses the connection that found the instance; send() closes it, so each
    // later one needs its own.
    if (index > 0) {
      socket.connectToServer(name);
      if (!socket.waitForConnected(2000)) {
        failure_ = "the running Letterwise stopped answering after " + std::to_string(index) + " of " +
                   std::to_string(messages->size()) + " parts of the list";
        return false;
      }
    }
    if (!send(socket, (*messages)[index])) {
      failure_ = "the running Letterwise did not take the list: " + socket.errorString().toStdString();
      return false;
    }
  }
  return true;
}

bool InstanceChannel::send(QLocalSocket& socket, const std::string& message) {
  if (socket.write(message.data(), static_cast<qint64>(message.size())) != static_cast<qint64>(message.size()))
    return false;
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(5000)) return false;
  // The receiver decodes when the channel closes, so the disconnect is part of the message.
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(2000);
  return true;
}

bool InstanceChannel::listen() {
  // Nothing answered on the socket while the lock is held: any socket file left is stale.
  QString name = QString::fromStdString(socketPath().string());
  // A leftover socket file would make listen() fail with the address in use.
  QLocalServer::removeServer(name);
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(name)) {
    failure_ = socketPath().string() + ": " + server_->errorString().toStdString();
    server_.reset();
    return false;
  }
  QObject::connect(server_.get(), &QLocalServer::newConnection, this, [this] { accept(); });
  return true;
}

void InstanceChannel::accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto uid = peerUid_(static_cast<int>(socket->socketDescriptor()));
    // The user is checked before a byte is read; an unknown one is refused like a foreign one.
    if (!uid || *uid != ::geteuid()) {
      socket->abort();
      continue;
    }
    // A peer that sends too much or takes too long is dropped with all it sent: part of a
    // list is not the list.
    struct Received {
      std::string bytes;
      bool dropped = false;
    };
    auto received = std::make_shared<Received>();
    auto take = [socket, received] {
      // Reads before testing the flag, so that bytes for a dropped message are drained and
      // discarded.
      QByteArray bytes = socket->readAll();
      if (received->dropped) return;
      if (received->bytes.size() + static_cast<std::size_t>(bytes.size()) > InstanceMessage::maxBytes) {
        received->dropped = true;
        received->bytes.clear();
        socket->abort();
        return;
      }
      received->bytes.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    };
    // Counts from the accept, however steadily the peer sends. The socket is the timer's context,
    // so nothing fires once it is deleted.
    QTimer::singleShot(peerMilliseconds, socket, [socket, received] {
      received->dropped = true;
      socket->abort();
    });
    QObject::connect(socket, &QLocalSocket::readyRead, socket, take);
    QObject::connect(socket, &QLocalSocket::readChannelFinished, this, [this, take, received] {
      // Picks up bytes that arrived with the close and had no readyRead of their own.
      take();
      if (received->dropped) return;
      received->dropped = true;  // once
      auto paths = InstanceMessage::decode(received->bytes);
      received->bytes.clear();
      if (paths && onPaths) onPaths(std::move(*paths));
    });
  }
}

}  // namespace letterwise
