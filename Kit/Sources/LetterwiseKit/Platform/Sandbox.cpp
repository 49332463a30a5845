#include "LetterwiseKit/Platform/Sandbox.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <set>
#include <vector>

#include "LetterwiseKit/Platform/FileDescriptor.hpp"
#include "LetterwiseKit/Platform/Logger.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"

namespace letterwise::Sandbox {
namespace {

// ---- Landlock ----

// The ruleset's attributes as the kernel has grown them; this system's headers may know only
// the first field. The kernel takes a longer structure whose unknown fields are zero.
struct RulesetAttributes {
  std::uint64_t handledAccessFs = 0;
  std::uint64_t handledAccessNet = 0;  // version 4
  std::uint64_t scoped = 0;            // version 6
};

// Rights that later Landlock versions added; the kernel refuses bits it does not know.
constexpr std::uint64_t accessRefer = 1ULL << 13;     // version 2
constexpr std::uint64_t accessTruncate = 1ULL << 14;  // version 3
constexpr std::uint64_t accessIoctlDev = 1ULL << 15;  // version 5
constexpr std::uint64_t netBindTcp = 1ULL << 0;       // version 4
constexpr std::uint64_t netConnectTcp = 1ULL << 1;
constexpr std::uint64_t scopeAbstractUnixSocket = 1ULL << 0;  // version 6
constexpr std::uint64_t scopeSignal = 1ULL << 1;

int landlockVersion() {
  long version = ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return version > 0 ? static_cast<int>(version) : 0;
}

std::uint64_t fileSystemRights(int version) {
  std::uint64_t rights = (1ULL << 13) - 1;  // the thirteen rights of version 1
  if (version >= 2) rights |= accessRefer;
  if (version >= 3) rights |= accessTruncate;
  if (version >= 5) rights |= accessIoctlDev;
  return rights;
}

PlatformError landlockFailure(int code) {
  PlatformError error = PlatformError::posix(code);
  return PlatformError(PlatformErrorInfo{error.info.domain, error.info.code,
                                         "Landlock could not be applied: " + error.info.localizedDescription,
                                         std::make_shared<const PlatformErrorInfo>(error.info)});
}

// A ruleset that handles every right the kernel knows and grants only the reading of the
// given files and folders, so no other path can be opened, listed, made or removed, no TCP
// port reached and no signal or abstract socket reaches out of the process; descriptors
// already open keep working.
void restrictWithLandlock(const Outcome& planned, const std::vector<std::filesystem::path>& readable) {
  RulesetAttributes attributes;
  attributes.handledAccessFs = fileSystemRights(planned.landlockVersion);
  if (planned.networkClosed) attributes.handledAccessNet = netBindTcp | netConnectTcp;
  if (planned.scoped) attributes.scoped = scopeAbstractUnixSocket | scopeSignal;
  FileDescriptor ruleset(static_cast<int>(::syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0)));
  if (ruleset.get() < 0) throw landlockFailure(errno);
  for (const auto& path : readable) {
    // A place that is not there on this system is simply not granted.
    FileDescriptor place(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (place.get() < 0) continue;
    struct stat status {};
    if (::fstat(place.get(), &status) != 0) throw landlockFailure(errno);
    landlock_path_beneath_attr rule{};
    rule.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE;
    if (S_ISDIR(status.st_mode)) rule.allowed_access |= LANDLOCK_ACCESS_FS_READ_DIR;
    rule.parent_fd = place.get();
    if (::syscall(SYS_landlock_add_rule, ruleset.get(), LANDLOCK_RULE_PATH_BENEATH, &rule, 0) != 0)
      throw landlockFailure(errno);
  }
  if (::syscall(SYS_landlock_restrict_self, ruleset.get(), 0) != 0) throw landlockFailure(errno);
}

// ---- The system-call filter ----

class Filter {
 public:
  // Every call not allowed fails with EPERM.
  Filter() : context_(seccomp_init(SCMP_ACT_ERRNO(EPERM))) {
    if (!context_) throw PlatformError::posix(ENOMEM);
    // Every thread of the process, should one have started already.
    check(seccomp_attr_set(context_, SCMP_FLTATR_CTL_TSYNC, 1));
  }
  ~Filter() { seccomp_release(context_); }
  Filter(const Filter&) = delete;
  Filter& operator=(const Filter&) = delete;

  void allow(std::initializer_list<int> calls) {
    for (int call : calls) {
      check(seccomp_rule_add(context_, SCMP_ACT_ALLOW, call, 0));
      allowed_.insert(call);
    }
  }
  // Allowed only when the argument equals one of the values; one rule a value. With
  // `exceptOn`, never for that descriptor (see allowExceptOn).
  void allowWhen(int call, unsigned argument, std::initializer_list<std::uint64_t> values, int exceptOn = -1) {
    for (std::uint64_t value : values) {
      const scmp_arg_cmp equal{argument, SCMP_CMP_EQ, value, 0};
      if (exceptOn < 0) {
        check(seccomp_rule_add(context_, SCMP_ACT_ALLOW, call, 1, equal));
        continue;
      }
      // A refusal outranks only allowances that compare the same argument.
      const auto number = static_cast<std::uint64_t>(exceptOn);
      const scmp_arg_cmp below[] = {{0, SCMP_CMP_LT, number, 0}, equal};
      const scmp_arg_cmp above[] = {{0, SCMP_CMP_GT, number, 0}, equal};
      check(seccomp_rule_add_array(context_, SCMP_ACT_ALLOW, call, 2, below));
      check(seccomp_rule_add_array(context_, SCMP_ACT_ALLOW, call, 2, above));
    }
    if (exceptOn >= 0) refuseOn(call, exceptOn);
    allowed_.insert(call);
  }
  // Allowed only when the argument's bits under `mask` equal `bits`.
  void allowWhenMasked(int call, unsigned argument, std::uint64_t mask, std::uint64_t bits) {
    check(seccomp_rule_add(context_, SCMP_ACT_ALLOW, call, 1, scmp_arg_cmp{argument, SCMP_CMP_MASKED_EQ, mask, bits}));
    allowed_.insert(call);
  }
  void failWith(int call, int code) { check(seccomp_rule_add(context_, SCMP_ACT_ERRNO(code), call, 0)); }
  // Allowed for every descriptor but `fd`. The kernel reads a descriptor as 32 bits, so one
  // whose upper bits are set is refused rather than taken for another; a refusal outranks an
  // allowance that matches too.
  void allowExceptOn(int call, int fd) {
    const auto number = static_cast<std::uint64_t>(fd);
    check(seccomp_rule_add(context_, SCMP_ACT_ALLOW, call, 1, scmp_arg_cmp{0, SCMP_CMP_LT, number, 0}));
    check(seccomp_rule_add(context_, SCMP_ACT_ALLOW, call, 1, scmp_arg_cmp{0, SCMP_CMP_GT, number, 0}));
    refuseOn(call, fd);
    allowed_.insert(call);
  }
  // Refused with EACCES: a rule may not repeat the filter's own refusal, EPERM.
  void refuseOn(int call, int fd) {
    check(seccomp_rule_add(context_, SCMP_ACT_ERRNO(EACCES), call, 1,
                           scmp_arg_cmp{0, SCMP_CMP_MASKED_EQ, 0xFFFFFFFF, static_cast<std::uint64_t>(fd)}));
  }

  std::size_t allowedCount() const { return allowed_.size(); }
  void load() { check(seccomp_load(context_)); }

 private:
  static void check(int result) {
    if (result < 0) throw PlatformError::posix(-result);
  }

  scmp_filter_ctx context_;
  std::set<int> allowed_;
};

// The calls the readers make once confined, measured with strace over the shared corpus and
// the fuzz seeds through both engines in every confined program (the parse service, the
// command line's readers, the preview's parsing process, the export's printout, the
// listings), and a few more that the same code reaches on paths the files did not take; each
// group says why it is there. Anything else is refused.
void allowParsing(Filter& filter, Sending sending, int logSocket) {
  const auto self = static_cast<std::uint64_t>(::getpid());
  // Memory: the allocator (brk and mremap when a heap grows or a large block is resized), the
  // script engine's heap, its collector and its compiled code.
  filter.allow({SCMP_SYS(brk), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect),
                SCMP_SYS(madvise)});
  // The descriptors already held: the request's files and sockets, the files Landlock still
  // lets be opened, standard output and error.
  filter.allow({SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(write), SCMP_SYS(lseek), SCMP_SYS(close),
                SCMP_SYS(getdents64)});
  // None on the log's socket, which is so never copied: the one number the rules for sending
  // below refuse stays its only one.
  filter.allowWhen(SCMP_SYS(fcntl), 1, {F_GETFD, F_SETFD, F_GETFL, F_SETFL, F_DUPFD, F_DUPFD_CLOEXEC}, logSocket);
  // Only whether standard output is a terminal and how wide: never a keystroke pushed into it.
  filter.allowWhenMasked(SCMP_SYS(ioctl), 1, 0xFFFFFFFF, TCGETS);
  filter.allowWhenMasked(SCMP_SYS(ioctl), 1, 0xFFFFFFFF, TIOCGWINSZ);
  // Frames on the sockets already connected (requests, replies and the files they pass), and
  // the log's lines on its connected socket. A datagram never names where it goes: through any
  // datagram socket held, that would reach every named socket on the machine (the system log's,
  // a service manager's, another program's). sendmsg hides its destination from the filter, so
  // only a process that hands descriptors on has it, and never on the log's socket, the one
  // datagram socket such a process holds.
  filter.allow({SCMP_SYS(recvmsg), SCMP_SYS(shutdown)});
  filter.allowWhen(SCMP_SYS(sendto), 4, {0});
  if (sending == Sending::descriptors) {
    if (logSocket >= 0)
      filter.allowExceptOn(SCMP_SYS(sendmsg), logSocket);
    else
      filter.allow({SCMP_SYS(sendmsg)});
  }
  // Paths, for reading only: Landlock decides which (the random source, the files listed,
  // fonts). Without Landlock they are still never written, made or truncated.
  filter.allowWhenMasked(SCMP_SYS(openat), 2, O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND | (O_TMPFILE & ~O_DIRECTORY),
                         O_RDONLY);
  // The status and link of a path, which the C library and ICU look at for the time zone's
  // file with each date, and the listings for what they find.
  filter.allow({SCMP_SYS(newfstatat), SCMP_SYS(statx), SCMP_SYS(readlink)});
  // Threads of this process, and never a new process: clone3 hides its flags from the
  // filter, so it fails as if unknown and the C library falls back on clone.
  filter.allowWhenMasked(SCMP_SYS(clone), 0, CLONE_THREAD, CLONE_THREAD);
  filter.failWith(SCMP_SYS(clone3), ENOSYS);
  filter.allow({SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(exit), SCMP_SYS(exit_group),
                SCMP_SYS(gettid), SCMP_SYS(getpid), SCMP_SYS(getppid), SCMP_SYS(sched_yield),
                SCMP_SYS(sched_getaffinity)});
  // A thread's name, its own (the script engine names its helpers).
  filter.allowWhen(SCMP_SYS(prctl), 0, {PR_SET_NAME, PR_GET_NAME});
  // Waiting and time: the script engine's run loop wakes on an event descriptor; sleeps and
  // the clock where the kernel's fast path is missing; a wait a signal broke off goes on.
  filter.allow({SCMP_SYS(eventfd2), SCMP_SYS(nanosleep), SCMP_SYS(clock_nanosleep), SCMP_SYS(clock_gettime),
                SCMP_SYS(restart_syscall)});
  // Signals within the process only: the script engine stops its own threads with them, and a
  // crash report raises one on its own stack. Never to another process, nor to a group.
  filter.allow({SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn), SCMP_SYS(sigaltstack),
                SCMP_SYS(rt_sigsuspend)});
  filter.allowWhen(SCMP_SYS(kill), 0, {self});
  filter.allowWhen(SCMP_SYS(tgkill), 0, {self});
  // What the process is and may use, read only: the script engine sizes its heap by the
  // machine's memory, and a thread's stack is found from the process's limit, which is read,
  // never raised. Random numbers for hashing.
  filter.allow({SCMP_SYS(getuid), SCMP_SYS(geteuid), SCMP_SYS(getgid), SCMP_SYS(getegid), SCMP_SYS(sysinfo),
                SCMP_SYS(getrlimit), SCMP_SYS(getrandom)});
  filter.allowWhen(SCMP_SYS(prlimit64), 2, {0});
}

// How many threads the process runs now.
// A process that may still send messages with descriptors in them can name their destination
// too, so it keeps no datagram socket but the log's: one it was started with (a parent's log,
// a service manager's notify socket, a UDP socket) would reach any socket on the machine.
void closeDatagramSocketsBut(int logSocket) {
  DIR* folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) throw PlatformError::posix(errno);
  std::vector<int> loose;
  // The table of a process holds at most what its limit allows; a million is far past any.
  constexpr int mostDescriptors = 1 << 20;
  for (int seen = 0; seen < mostDescriptors; ++seen) {
    const dirent* entry = ::readdir(folder);
    if (entry == nullptr) break;
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const int descriptor = std::atoi(entry->d_name);
    if (descriptor == logSocket || descriptor == ::dirfd(folder)) continue;
    int type = 0;
    socklen_t length = sizeof type;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type != SOCK_STREAM &&
        type != SOCK_SEQPACKET)
      loose.push_back(descriptor);
  }
  ::closedir(folder);
  for (const int descriptor : loose) ::close(descriptor);
}

int threadCount() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "Threads:") {
      int count = 0;
      status >> count;
      return count;
    }
    status.ignore(4096, '\n');
  }
  return 0;
}

}  // namespace

std::string describe(const Outcome& outcome) {
  std::string line = "confined: ";
  if (outcome.landlockVersion == 0) {
    line += "the kernel offers no Landlock; applied";
  } else {
    line += "the kernel offers Landlock ABI " + std::to_string(outcome.landlockVersion) + "; applied Landlock (";
    line += outcome.fileSystemClosed ? "file system" : "no file system";
    if (outcome.networkClosed) line += ", TCP bind and connect";
    if (outcome.scoped) line += ", abstract Unix sockets and signals scoped";
    line += ") and";
  }
  return line + " a system-call allow-list of " + std::to_string(outcome.allowedCalls) +
         " calls, every other refused with EPERM";
}

Outcome confine(const std::vector<std::filesystem::path>& readable, Sending sending) {
  if (threadCount() > 1) {
    throw PlatformError(PlatformErrorInfo{std::string(PlatformErrorInfo::cocoaDomain), 0,
                                          "The process cannot be confined while other threads run.", nullptr});
  }
  // Both need it, and it also keeps any program from gaining rights by its file mode.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) throw PlatformError::posix(errno);
  // Before Landlock, which may refuse the way to the log's socket.
  const int logSocket = connectSystemLog();
  if (sending == Sending::descriptors) closeDatagramSocketsBut(logSocket);
  Filter filter;
  allowParsing(filter, sending, logSocket);
  Outcome outcome;
  outcome.landlockVersion = landlockVersion();
  outcome.fileSystemClosed = outcome.landlockVersion > 0;
  outcome.networkClosed = outcome.landlockVersion >= 4;
  outcome.scoped = outcome.landlockVersion >= 6;
  outcome.allowedCalls = filter.allowedCount();
  if (outcome.landlockVersion > 0) restrictWithLandlock(outcome, readable);
  static const Logger log("app.letterwise.mac", "sandbox");
  log.notice("%{public}s", describe(outcome));
  filter.load();
  return outcome;
}

}  // namespace letterwise::Sandbox
