#pragma once

// One running instance per user. The first launch listens on a local socket in
// $XDG_RUNTIME_DIR/letterwise/ (a folder only this user may enter); a later launch hands its
// paths over that socket and ends. The running instance takes only a list of paths, and only
// from a peer of its own user; a socket left by an instance that died is replaced.

#include <sys/types.h>

#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace letterwise {

class InstanceChannel : public QObject {
 public:
  static constexpr const char* socketName = "app.socket";
  static constexpr const char* lockName = "app.lock";
  // How long a peer may take to send its paths and close.
  static constexpr int peerMilliseconds = 10'000;

  // The user id of the process at the far end of a connected socket, none when unknown.
  using PeerUid = std::function<std::optional<uid_t>(int descriptor)>;
  static std::optional<uid_t> socketPeerUid(int descriptor);

  // $XDG_RUNTIME_DIR/letterwise, none when the variable is unset or not an absolute path.
  static std::optional<std::filesystem::path> defaultFolder();

  explicit InstanceChannel(std::filesystem::path folder, PeerUid peerUid = socketPeerUid);
  ~InstanceChannel() override;

  enum class Start { handedOver, refused, listening, unavailable };

  // Hands the paths (made absolute) to the running instance, in as many messages as its caps
  // ask for, or, when none runs, listens as the running instance. `refused` (an instance runs
  // but did not get every path) and `unavailable` leave `failure()` saying why.
  Start start(const std::vector<std::filesystem::path>& paths);

  const std::string& failure() const { return failure_; }
  std::filesystem::path socketPath() const { return folder_ / socketName; }

  // Paths another launch sent, absolute.
  std::function<void(std::vector<std::filesystem::path>)> onPaths;

 private:
  std::optional<std::string> prepareFolder() const;
  // None when no instance answers; else whether every path went over.
  std::optional<bool> sendTo(const std::vector<std::filesystem::path>& paths);
  bool send(QLocalSocket& socket, const std::string& message);
  bool listen();
  void accept();

  std::filesystem::path folder_;
  PeerUid peerUid_;
  std::unique_ptr<QLocalServer> server_;
  std::string failure_;
};

}  // namespace letterwise
