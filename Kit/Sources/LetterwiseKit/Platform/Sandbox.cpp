#include "LetterwiseKit/Platform/Sandbox.hpp"

#include <fcntl.h>
#include <linux/landlock.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "LetterwiseKit/Platform/PlatformError.hpp"

namespace letterwise::Sandbox {
namespace {

// Rights that later Landlock versions added; the kernel refuses bits it does not know.
constexpr std::uint64_t accessRefer = 1ULL << 13;     // version 2
constexpr std::uint64_t accessTruncate = 1ULL << 14;  // version 3
constexpr std::uint64_t accessIoctlDev = 1ULL << 15;  // version 5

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

// A ruleset that handles every file-system right and grants only the reading of the given
// files, so no other path can be opened, listed, made or removed; descriptors already open
// keep working.
bool closeFileSystem(int version, const std::vector<std::filesystem::path>& readable) {
  if (version <= 0) return false;
  landlock_ruleset_attr attributes{};
  attributes.handled_access_fs = fileSystemRights(version);
  long ruleset = ::syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes, 0);
  if (ruleset < 0) return false;
  for (const auto& path : readable) {
    int file = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (file < 0) continue;
    landlock_path_beneath_attr rule{};
    rule.allowed_access = LANDLOCK_ACCESS_FS_READ_FILE;
    rule.parent_fd = file;
    ::syscall(SYS_landlock_add_rule, static_cast<int>(ruleset), LANDLOCK_RULE_PATH_BENEATH, &rule, 0);
    ::close(file);
  }
  long applied = ::syscall(SYS_landlock_restrict_self, static_cast<int>(ruleset), 0);
  ::close(static_cast<int>(ruleset));
  return applied == 0;
}

class Filter {
 public:
  Filter() : context_(seccomp_init(SCMP_ACT_ALLOW)) {
    if (!context_) throw PlatformError::posix(ENOMEM);
    // Every thread of the process, should one have started already.
    int result = seccomp_attr_set(context_, SCMP_FLTATR_CTL_TSYNC, 1);
    if (result < 0) throw PlatformError::posix(-result);
  }
  ~Filter() { seccomp_release(context_); }
  Filter(const Filter&) = delete;
  Filter& operator=(const Filter&) = delete;

  void refuse(int call) {
    int result = seccomp_rule_add(context_, SCMP_ACT_ERRNO(EPERM), call, 0);
    if (result < 0) throw PlatformError::posix(-result);
  }
  void load() {
    int result = seccomp_load(context_);
    if (result < 0) throw PlatformError::posix(-result);
  }

 private:
  scmp_filter_ctx context_;
};

void filterSystemCalls() {
  Filter filter;
  // No socket other than those already held: none can be made, connected, bound or accepted.
  for (int call : {SCMP_SYS(socket), SCMP_SYS(socketpair), SCMP_SYS(connect), SCMP_SYS(bind), SCMP_SYS(listen),
                   SCMP_SYS(accept), SCMP_SYS(accept4)}) {
    filter.refuse(call);
  }
  // No other program, and no reaching into other processes.
  for (int call : {SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(ptrace), SCMP_SYS(process_vm_readv),
                   SCMP_SYS(process_vm_writev)}) {
    filter.refuse(call);
  }
  filter.load();
}

}  // namespace

Outcome confine(const std::vector<std::filesystem::path>& readable) {
  // Both need it, and it also keeps any program from gaining rights by its file mode.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) throw PlatformError::posix(errno);
  Outcome outcome;
  outcome.landlockVersion = landlockVersion();
  outcome.fileSystemClosed = closeFileSystem(outcome.landlockVersion, readable);
  filterSystemCalls();
  return outcome;
}

}  // namespace letterwise::Sandbox
