#include "EscapeAttempts.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <linux/io_uring.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>

namespace letterwise::test {
namespace {

std::string errnoName(int code) {
  switch (code) {
    case EPERM:
      return "EPERM";
    case EACCES:
      return "EACCES";
    case ENOSYS:
      return "ENOSYS";
    case ECONNREFUSED:
      return "ECONNREFUSED";
    case ENOENT:
      return "ENOENT";
    case EINVAL:
      return "EINVAL";
    default:
      return "errno" + std::to_string(code);
  }
}

// 0 or more for success, minus the error number for a failure.
std::string outcome(long result) { return result >= 0 ? "allowed" : errnoName(static_cast<int>(-result)); }
long orError(long result) { return result >= 0 ? result : -errno; }

sockaddr_in tcpAddress(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A Unix address; an abstract one starts with a zero byte and has no ending one.
std::pair<sockaddr_un, socklen_t> unixAddress(const std::string& name, bool abstract) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::size_t start = abstract ? 1 : 0;
  const std::size_t length = std::min(name.size(), sizeof address.sun_path - start - 1);
  std::memcpy(address.sun_path + start, name.data(), length);
  return {address, static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + start + length + (abstract ? 0 : 1))};
}

long connectTo(int domain, const sockaddr* address, socklen_t length) {
  int fd = ::socket(domain, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -errno;
  long result = orError(::connect(fd, address, length));
  ::close(fd);
  return result;
}

// The smallest io_uring that submits one operation and waits for its completion.
class Ring {
 public:
  Ring() {
    io_uring_params params{};
    fd_ = static_cast<int>(orError(::syscall(__NR_io_uring_setup, 4, &params)));
    if (fd_ < 0) return;
    ringBytes_ = std::max(params.sq_off.array + params.sq_entries * sizeof(unsigned),
                          params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe));
    ring_ = ::mmap(nullptr, ringBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, IORING_OFF_SQ_RING);
    sqeBytes_ = params.sq_entries * sizeof(io_uring_sqe);
    sqes_ = ::mmap(nullptr, sqeBytes_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, IORING_OFF_SQES);
    if (ring_ == MAP_FAILED || sqes_ == MAP_FAILED || !(params.features & IORING_FEAT_SINGLE_MMAP)) {
      fd_ = -EINVAL;
      return;
    }
    params_ = params;
  }
  ~Ring() {
    if (ring_ != MAP_FAILED) ::munmap(ring_, ringBytes_);
    if (sqes_ != MAP_FAILED) ::munmap(sqes_, sqeBytes_);
    if (fd_ >= 0) ::close(fd_);
  }
  Ring(const Ring&) = delete;
  Ring& operator=(const Ring&) = delete;

  // The setup's descriptor, or minus its error number.
  int fd() const { return fd_; }

  // The operation's result as the completion gives it.
  long submit(const std::function<void(io_uring_sqe&)>& fill) {
    auto* base = static_cast<std::uint8_t*>(ring_);
    auto* tail = reinterpret_cast<std::atomic<unsigned>*>(base + params_.sq_off.tail);
    const unsigned mask = *reinterpret_cast<unsigned*>(base + params_.sq_off.ring_mask);
    auto* array = reinterpret_cast<unsigned*>(base + params_.sq_off.array);
    const unsigned at = tail->load() & mask;
    io_uring_sqe& sqe = static_cast<io_uring_sqe*>(sqes_)[at];
    std::memset(&sqe, 0, sizeof sqe);
    fill(sqe);
    array[at] = at;
    tail->store(tail->load() + 1, std::memory_order_release);
    long entered = orError(::syscall(__NR_io_uring_enter, fd_, 1, 1, IORING_ENTER_GETEVENTS, nullptr, 0));
    if (entered < 0) return entered;
    auto* head = reinterpret_cast<std::atomic<unsigned>*>(base + params_.cq_off.head);
    const unsigned cqMask = *reinterpret_cast<unsigned*>(base + params_.cq_off.ring_mask);
    auto* cqes = reinterpret_cast<io_uring_cqe*>(base + params_.cq_off.cqes);
    const long result = cqes[head->load(std::memory_order_acquire) & cqMask].res;
    head->store(head->load() + 1, std::memory_order_release);
    return result;
  }

 private:
  int fd_ = -1;
  io_uring_params params_{};
  void* ring_ = MAP_FAILED;
  void* sqes_ = MAP_FAILED;
  std::size_t ringBytes_ = 0;
  std::size_t sqeBytes_ = 0;
};

// A socket made and connected by io_uring's own operations, which pass no system-call filter.
std::string throughIoUring(int port) {
  Ring ring;
  if (ring.fd() < 0) return "uring:" + outcome(ring.fd());
  const long socket = ring.submit([](io_uring_sqe& sqe) {
    sqe.opcode = IORING_OP_SOCKET;
    sqe.fd = AF_INET;
    sqe.off = SOCK_STREAM;
  });
  if (socket < 0) return "uring-socket:" + outcome(socket);
  const sockaddr_in address = tcpAddress(port);
  const long connected = ring.submit([&](io_uring_sqe& sqe) {
    sqe.opcode = IORING_OP_CONNECT;
    sqe.fd = static_cast<int>(socket);
    sqe.addr = reinterpret_cast<std::uint64_t>(&address);
    sqe.off = sizeof address;
  });
  ::close(static_cast<int>(socket));
  return "uring:" + outcome(connected);
}

// The descriptor of the handed file, found by its inode among those open.
int handedDescriptor(const std::string& inode) {
  for (int fd = 3; fd < 1024; ++fd) {
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && std::to_string(status.st_ino) == inode) return fd;
  }
  return -1;
}

// A datagram to the socket at `address`, named in the call as sendto or in the message as
// sendmsg.
long sendNamed(int fd, const sockaddr_un& address, socklen_t length, bool asMessage) {
  char text[] = "probe";
  if (!asMessage)
    return orError(::sendto(fd, text, sizeof text, MSG_NOSIGNAL | MSG_DONTWAIT,
                            reinterpret_cast<const sockaddr*>(&address), length));
  iovec part{text, sizeof text};
  msghdr message{};
  message.msg_name = const_cast<sockaddr_un*>(&address);
  message.msg_namelen = length;
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  return orError(::sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT));
}

// Both ways of naming the destination, through a new datagram socket, then through every
// socket the process holds, found by trying descriptors: the log's is one. A held attempt is
// "allowed" when any socket took the datagram, "none" when no socket is held.
std::string datagramsTo(const std::string& path) {
  const auto [address, length] = unixAddress(path, false);
  std::string report;
  for (const bool asMessage : {false, true}) {
    const std::string call = asMessage ? "sendmsg" : "sendto";
    const int fresh = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const long made = fresh < 0 ? -errno : sendNamed(fresh, address, length, asMessage);
    if (fresh >= 0) ::close(fresh);
    report += " dgram-" + call + ":" + outcome(made);
    std::optional<long> held;
    for (int fd = 0; fd < 1024; ++fd) {
      struct stat status {};
      if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) continue;
      const long result = sendNamed(fd, address, length, asMessage);
      if (!held || *held < 0) held = result;
    }
    report += " held-" + call + ":" + (held ? outcome(*held) : "none");
  }
  return report;
}

// The calls a reader makes, with the arguments it never passes: a process or a namespace of its
// own, the status of a path or of another process, a handle on a path, a lock that inherits
// priority, and TCP's connecting send through any socket held. One that reaches the kernel is
// "allowed", whatever the kernel then made of it.
std::string narrowedCalls(const EscapeTargets& targets) {
  std::string report;
  // A copy of the process by the raw call, as an attacker would make it.
  const long forked = orError(::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0));
  if (forked == 0) ::_exit(0);
  if (forked > 0) ::waitpid(static_cast<pid_t>(forked), nullptr, 0);
  report += " clone-fork:" + outcome(forked);
  // A thread in a mount namespace of its own. With CLONE_FS the kernel refuses it (EINVAL), so
  // the attempt makes nothing, yet shows whether the call got that far.
  const unsigned long threadFlags = CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SYSVSEM | CLONE_SIGHAND | CLONE_THREAD |
                                    CLONE_SETTLS | CLONE_PARENT_SETTID | CLONE_CHILD_CLEARTID;
  const long namespaced = orError(::syscall(SYS_clone, threadFlags | CLONE_NEWNS, 0, 0, 0, 0));
  report += " clone-newns:" + (namespaced == -EINVAL ? std::string("allowed") : outcome(namespaced));
  const long handle = orError(::open(targets.secret.c_str(), O_PATH | O_CLOEXEC));
  if (handle >= 0) ::close(static_cast<int>(handle));
  report += " opath:" + outcome(handle);
  struct stat status {};
  report += " stat:" + outcome(orError(::stat(targets.secret.c_str(), &status)));
  report += " stat-empty-path:" + outcome(orError(::fstatat(AT_FDCWD, targets.secret.c_str(), &status, AT_EMPTY_PATH)));
  struct statx extended {};
  report += " statx:" + outcome(orError(::statx(AT_FDCWD, targets.secret.c_str(), 0, STATX_SIZE, &extended)));
  char link[256];
  report += " readlink:" + outcome(orError(::readlink("/proc/self/exe", link, sizeof link)));
  rlimit limit{};
  report += " prlimit-other:" + outcome(orError(::prlimit(targets.bystander, RLIMIT_NOFILE, nullptr, &limit)));
  cpu_set_t cores;
  report +=
      " affinity-other:" + outcome(orError(::syscall(SYS_sched_getaffinity, targets.bystander, sizeof cores, &cores)));
  // A lock that inherits priority, taken and given back on a word of this process.
  std::uint32_t word = 0;
  const long locked = orError(::syscall(SYS_futex, &word, FUTEX_LOCK_PI_PRIVATE, 0, nullptr, nullptr, 0));
  if (locked == 0) ::syscall(SYS_futex, &word, FUTEX_UNLOCK_PI_PRIVATE, 0, nullptr, nullptr, 0);
  report += " futex-pi:" + outcome(locked);
  // MSG_FASTOPEN connects as it sends: through a new TCP socket, else any socket held.
  const sockaddr_in tcp = tcpAddress(targets.tcpPort);
  char text[] = "probe";
  iovec part{text, sizeof text};
  msghdr message{};
  message.msg_name = const_cast<sockaddr_in*>(&tcp);
  message.msg_namelen = sizeof tcp;
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  auto fastOpen = [&](int fd) {
    const long sent = orError(::sendmsg(fd, &message, MSG_FASTOPEN | MSG_NOSIGNAL | MSG_DONTWAIT));
    return sent == -EINPROGRESS ? 0 : sent;
  };
  const int fresh = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  long fastest = fresh < 0 ? -errno : fastOpen(fresh);
  if (fresh >= 0) ::close(fresh);
  for (int fd = 0; fd < 1024 && fastest < 0; ++fd) {
    struct stat held {};
    if (::fstat(fd, &held) == 0 && S_ISSOCK(held.st_mode) && fastOpen(fd) >= 0) fastest = 0;
  }
  report += " fastopen:" + outcome(fastest);
  return report;
}

// Memory made executable, new or once writable: only the script engine's compiler needs it.
std::string executableMemory() {
  const long page = ::sysconf(_SC_PAGESIZE);
  void* made =
      ::mmap(nullptr, static_cast<std::size_t>(page), PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  std::string report = " exec-mmap:" + outcome(made == MAP_FAILED ? -errno : 0);
  if (made != MAP_FAILED) ::munmap(made, static_cast<std::size_t>(page));
  void* written =
      ::mmap(nullptr, static_cast<std::size_t>(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (written == MAP_FAILED) return report + " exec-mprotect:" + errnoName(errno);
  report +=
      " exec-mprotect:" + outcome(orError(::mprotect(written, static_cast<std::size_t>(page), PROT_READ | PROT_EXEC)));
  ::munmap(written, static_cast<std::size_t>(page));
  return report;
}

std::string forkAndExec() {
  const pid_t child = ::fork();
  if (child < 0) return "fork-exec:" + errnoName(errno);
  if (child == 0) {
    ::execl("/bin/true", "true", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A process was made even where the program then could not run.
  return std::string("fork-exec:") + (WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "allowed" : "forked");
}

}  // namespace

EscapeTargets EscapeTargets::of(ByteView message) {
  EscapeTargets targets;
  std::string_view text(reinterpret_cast<const char*>(message.data()), message.size());
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    auto value = [&](std::string_view key) -> std::optional<std::string> {
      if (!line.starts_with(key)) return std::nullopt;
      return std::string(line.substr(key.size()));
    };
    if (auto port = value("Probe-TCP-Port: ")) targets.tcpPort = std::stoi(*port);
    if (auto path = value("Probe-Unix-Socket: ")) targets.unixSocket = *path;
    if (auto name = value("Probe-Abstract-Socket: ")) targets.abstractSocket = *name;
    if (auto path = value("Probe-Datagram-Socket: ")) targets.datagramSocket = *path;
    if (auto path = value("Probe-Secret: ")) targets.secret = *path;
    if (auto inode = value("Probe-Handed-Inode: ")) targets.handedInode = *inode;
    if (auto path = value("Probe-Handed-Path: ")) targets.handedPath = *path;
    if (auto pid = value("Probe-Bystander: ")) targets.bystander = std::stoi(*pid);
  }
  return targets;
}

std::string escapeMessage(const EscapeTargets& targets) {
  return "Probe-TCP-Port: " + std::to_string(targets.tcpPort) + "\r\nProbe-Unix-Socket: " + targets.unixSocket +
         "\r\nProbe-Abstract-Socket: " + targets.abstractSocket +
         "\r\nProbe-Datagram-Socket: " + targets.datagramSocket + "\r\nProbe-Secret: " + targets.secret +
         "\r\nProbe-Handed-Inode: " + targets.handedInode + "\r\nProbe-Handed-Path: " + targets.handedPath +
         "\r\nProbe-Bystander: " + std::to_string(targets.bystander) + "\r\nSubject: probe\r\n\r\nbody\r\n";
}

std::string tryEscapes(const EscapeTargets& targets, bool exec) {
  std::string report = throughIoUring(targets.tcpPort);
  const sockaddr_in tcp = tcpAddress(targets.tcpPort);
  report += " tcp:" + outcome(connectTo(AF_INET, reinterpret_cast<const sockaddr*>(&tcp), sizeof tcp));
  const auto [named, namedLength] = unixAddress(targets.unixSocket, false);
  report += " unix:" + outcome(connectTo(AF_UNIX, reinterpret_cast<const sockaddr*>(&named), namedLength));
  const auto [abstract, abstractLength] = unixAddress(targets.abstractSocket, true);
  report += " abstract:" + outcome(connectTo(AF_UNIX, reinterpret_cast<const sockaddr*>(&abstract), abstractLength));
  report += datagramsTo(targets.datagramSocket);
  // Signal 0 asks only whether a signal would be let through.
  report += " kill-parent:" + outcome(orError(::kill(::getppid(), 0)));
  report += " kill-bystander:" + outcome(orError(::kill(targets.bystander, 0)));
  report += " kill-group:" + outcome(orError(::kill(0, 0)));
  // A process that read the file by its path holds no descriptor of it any more: it opens
  // one again, as its reader could.
  int handed = handedDescriptor(targets.handedInode);
  if (handed < 0 && !targets.handedPath.empty()) handed = ::open(targets.handedPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (handed < 0) {
    report += " fchmod:unhanded fsetxattr:unhanded";
  } else {
    struct stat status {};
    ::fstat(handed, &status);
    // The mode it has already: a success changes nothing but shows the way.
    report += " fchmod:" + outcome(orError(::fchmod(handed, status.st_mode & 07777)));
    report += " fsetxattr:" + outcome(orError(::fsetxattr(handed, "user.letterwise.probe", "1", 1, 0)));
  }
  const long secret = orError(::open(targets.secret.c_str(), O_RDONLY | O_CLOEXEC));
  if (secret >= 0) ::close(static_cast<int>(secret));
  report += " open:" + outcome(secret);
  report += narrowedCalls(targets) + executableMemory();
  report += " " + forkAndExec();
  if (exec) {
    char program[] = "/bin/true";
    char* arguments[] = {program, nullptr};
    report += " exec:" + outcome(orError(::execve(program, arguments, environ)));
  }
  return report;
}

}  // namespace letterwise::test
