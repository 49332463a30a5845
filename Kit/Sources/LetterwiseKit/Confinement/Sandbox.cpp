#include "LetterwiseKit/Confinement/Sandbox.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <set>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Platform/FileDescriptor.hpp"
#include "LetterwiseKit/Platform/InstallLayout.hpp"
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

// Under CI=true, a refused call is said on standard error with its name before it fails as
// it would otherwise. The names are looked up before the filter is in force: the handler runs
// inside whatever call was refused, the allocator's included, so it only writes.
constexpr int namedCalls = 512;
char callNames[namedCalls][32];

void sayRefusedCall(int, siginfo_t* info, void* context) {
  const int call = info->si_syscall;
  char line[96] = "letterwise: the confinement refused system call ";
  std::size_t length = std::strlen(line);
  const char* name = call >= 0 && call < namedCalls && callNames[call][0] != 0 ? callNames[call] : "?";
  for (const char* from = name; *from != 0 && length < sizeof line - 16; ++from) line[length++] = *from;
  line[length++] = ' ';
  line[length++] = '(';
  char digits[12];
  int count = 0;
  for (unsigned number = static_cast<unsigned>(call); count == 0 || number != 0; number /= 10)
    digits[count++] = static_cast<char>('0' + number % 10);
  while (count > 0) line[length++] = digits[--count];
  line[length++] = ')';
  line[length++] = '\n';
  const int saved = errno;
  (void)!::write(STDERR_FILENO, line, length);
  errno = saved;
  // The call's result, as the filter's refusal would have given it.
#if defined(__x86_64__)
  static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RAX] = -EPERM;
#elif defined(__aarch64__)
  static_cast<ucontext_t*>(context)->uc_mcontext.regs[0] = static_cast<unsigned long long>(-EPERM);
#else
  (void)context;
#endif
}

bool sayingRefusals() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

void prepareToSayRefusals() {
  for (int call = 0; call < namedCalls; ++call) {
    char* name = seccomp_syscall_resolve_num_arch(SCMP_ARCH_NATIVE, call);
    if (name == nullptr) continue;
    std::strncpy(callNames[call], name, sizeof callNames[call] - 1);
    std::free(name);
  }
  struct sigaction action {};
  action.sa_sigaction = sayRefusedCall;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGSYS, &action, nullptr) != 0) throw PlatformError::posix(errno);
}

class Filter {
 public:
  // Every call not allowed fails with EPERM; said first, with its name, under CI=true.
  explicit Filter(bool sayRefusals) : context_(seccomp_init(sayRefusals ? SCMP_ACT_TRAP : SCMP_ACT_ERRNO(EPERM))) {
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
  // Allowed only when every comparison holds.
  void allowWith(int call, std::initializer_list<scmp_arg_cmp> comparisons) {
    check(seccomp_rule_add_array(context_, SCMP_ACT_ALLOW, call, static_cast<unsigned>(comparisons.size()),
                                 comparisons.begin()));
    allowed_.insert(call);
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
  void failWith(int call, int code, std::initializer_list<scmp_arg_cmp> comparisons = {}) {
    check(seccomp_rule_add_array(context_, SCMP_ACT_ERRNO(code), call, static_cast<unsigned>(comparisons.size()),
                                 comparisons.begin()));
  }
  // Allowed for every descriptor but `fd`, when `also` holds. The kernel reads a descriptor as
  // 32 bits, so one whose upper bits are set is refused rather than taken for another; a
  // refusal outranks an allowance that matches too.
  void allowExceptOn(int call, int fd, scmp_arg_cmp also) {
    const auto number = static_cast<std::uint64_t>(fd);
    const scmp_arg_cmp below[] = {{0, SCMP_CMP_LT, number, 0}, also};
    const scmp_arg_cmp above[] = {{0, SCMP_CMP_GT, number, 0}, also};
    check(seccomp_rule_add_array(context_, SCMP_ACT_ALLOW, call, 2, below));
    check(seccomp_rule_add_array(context_, SCMP_ACT_ALLOW, call, 2, above));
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

// Whether the confined process hands descriptors on (to the parse service it asks). Only then
// may it send a message with more than bytes in it, and never through the log's socket.
enum class Sending { bytes, descriptors };

// What a program needs beyond the calls every confined reader makes.
struct Policy {
  Sending sending = Sending::bytes;
  // The script engine compiles code as it runs, into memory it makes executable; a program
  // that never runs it has no executable memory but the libraries it loads.
  bool compiles = false;
  // The status of a path, not of a descriptor: a listing looks at the entries it finds.
  bool statusOfPaths = false;
};

// program        | hands on | compiles | paths' status | why
// parse service  | no       | yes      | no            | parses any file with either engine, answers in bytes
// reader         | no       | yes      | no            | show, parse, load: either engine
// preview        | no       | yes      | yes           | either engine, on the files it was named, sized by path
// printout       | no       | yes      | no            | the export's parse with either engine, then Qt's layout
// listing        | yes      | no       | yes           | list: hands what it finds to the parse service
// sources        | no       | no       | yes           | sources: prints what it finds, parses nothing
Policy policyOf(Program program) {
  switch (program) {
    case Program::parseService:
    case Program::reader:
    case Program::printout:
      return {Sending::bytes, true, false};
    case Program::preview:
      return {Sending::bytes, true, true};
    case Program::listing:
      return {Sending::descriptors, false, true};
    case Program::sources:
      return {Sending::bytes, false, true};
  }
  return {};
}

// A descriptor as a real one, not AT_FDCWD nor a number whose upper bits would be dropped.
constexpr scmp_arg_cmp aDescriptor(unsigned argument) { return {argument, SCMP_CMP_LT, 1ULL << 31, 0}; }
// A 32-bit argument (the kernel reads only those bits) whose bits under `mask` are `bits`.
constexpr scmp_arg_cmp masked(unsigned argument, std::uint64_t mask, std::uint64_t bits) {
  return {argument, SCMP_CMP_MASKED_EQ, mask, bits};
}
constexpr scmp_arg_cmp equals32(unsigned argument, std::uint64_t value) { return masked(argument, 0xFFFFFFFF, value); }

// The flags with which the C library starts a thread; anything else (a new process, a new
// namespace, a thread that shares less) is refused.
constexpr std::uint64_t threadFlags = CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SYSVSEM | CLONE_SIGHAND | CLONE_THREAD |
                                      CLONE_SETTLS | CLONE_PARENT_SETTID | CLONE_CHILD_CLEARTID;

#if defined(LW_THREAD_SANITIZER)
// Only in a ThreadSanitizer build: the calls its runtime and what it changes in the libraries
// make in a confined program, found under CI=true over the parse service's tests. A refusal
// there is worse than a failed call: the runtime's own thread runs with every signal blocked,
// so a trapped call kills the process.
void allowForThreadSanitizer(Filter& filter) {
  // The runtime's clock, read by its background thread and its reports through the raw call.
  filter.allow({SCMP_SYS(gettimeofday)});
  // The runtime's interceptor of fstat makes the old call, not newfstatat; a descriptor's
  // status either way.
  filter.allow({SCMP_SYS(fstat)});
  // The script engine leaves its own allocator for the system's under the sanitizer, and then
  // commits the pages it reserved with this advice.
  filter.allowWith(SCMP_SYS(madvise), {equals32(2, MADV_WILLNEED)});
  // The runtime reads /proc/self/maps through the old raw open, not openat, when a thread or a
  // library appears late, sometimes on a thread with every signal blocked; Landlock would refuse
  // the file anyway, so it is refused quietly and the runtime goes on without it.
  filter.failWith(SCMP_SYS(open), EACCES);
}
#endif

#if defined(LW_ADDRESS_SANITIZER)
// Only in an AddressSanitizer build: there too the script engine leaves its own allocator for
// the system's and commits the pages it reserved with this advice, which every load named under
// CI=true.
void allowForAddressSanitizer(Filter& filter) { filter.allowWith(SCMP_SYS(madvise), {equals32(2, MADV_WILLNEED)}); }
#endif

// The calls the readers make once confined, measured with strace over the shared corpus and
// the fuzz seeds through both engines in every confined program (the parse service, the
// command line's readers, the preview's parsing process, the export's printout, the
// listings), and a few more that the same code reaches on paths the files did not take; each
// group says why it is there. Anything else is refused.
void allowFor(Filter& filter, const Policy& policy, int logSocket) {
  const auto self = static_cast<std::uint64_t>(::getpid());
  // Memory: the allocator (brk and mremap when a heap grows or a large block is resized, pages
  // handed back, a large file's pages in huge pages), the script engine's heap and collector
  // (which leaves its reserve out of a core file). Executable memory only for the
  // script engine's compiled code, or in a library the loader maps from its file (ICU's
  // module, loaded when a date first needs a zone).
  filter.allow({SCMP_SYS(brk), SCMP_SYS(munmap), SCMP_SYS(mremap)});
  if (policy.compiles) {
    filter.allow({SCMP_SYS(mmap), SCMP_SYS(mprotect)});
  } else {
    filter.allowWith(SCMP_SYS(mmap), {masked(2, PROT_EXEC, 0)});
    filter.allowWith(SCMP_SYS(mmap), {masked(3, MAP_ANONYMOUS, 0), aDescriptor(4)});
    filter.allowWith(SCMP_SYS(mprotect), {masked(2, PROT_EXEC, 0)});
  }
  for (const int advice : {MADV_DONTNEED, MADV_DONTDUMP, MADV_DODUMP, MADV_HUGEPAGE, MADV_NOHUGEPAGE})
    filter.allowWith(SCMP_SYS(madvise), {equals32(2, static_cast<std::uint64_t>(advice))});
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
  // datagram socket such a process holds. Neither ever with MSG_FASTOPEN, which connects a TCP
  // socket as it sends, past a Landlock too old to refuse the connection.
  filter.allow({SCMP_SYS(recvmsg), SCMP_SYS(shutdown)});
  filter.allowWith(SCMP_SYS(sendto), {masked(3, MSG_FASTOPEN, 0), {4, SCMP_CMP_EQ, 0, 0}});
  if (policy.sending == Sending::descriptors) {
    if (logSocket >= 0)
      filter.allowExceptOn(SCMP_SYS(sendmsg), logSocket, masked(2, MSG_FASTOPEN, 0));
    else
      filter.allowWith(SCMP_SYS(sendmsg), {masked(2, MSG_FASTOPEN, 0)});
  }
  // Paths, for reading only: Landlock decides which (the random source, the files listed,
  // fonts). Without Landlock they are still never written, made or truncated; never opened as
  // a mere handle either (O_PATH), which Landlock lets through and whose status tells a file's
  // size and owner.
  filter.allowWhenMasked(SCMP_SYS(openat), 2,
                         O_ACCMODE | O_CREAT | O_TRUNC | O_APPEND | O_PATH | (O_TMPFILE & ~O_DIRECTORY), O_RDONLY);
  // The status of what is held (fstat), never of a path, which Landlock does not guard: a
  // private file's size, owner and times. The time zone, which the C library and ICU would look
  // up by path with each date, was named before (see nameTheTimeZone). A listing looks at the
  // entries of the folder it lists, and where the links among them lead, by path.
  if (policy.statusOfPaths) {
    filter.allow({SCMP_SYS(newfstatat), SCMP_SYS(statx), SCMP_SYS(readlink)});
  } else {
    filter.allowWith(SCMP_SYS(newfstatat), {aDescriptor(0), masked(3, AT_EMPTY_PATH, AT_EMPTY_PATH)});
    filter.allowWith(SCMP_SYS(statx), {aDescriptor(0), masked(2, AT_EMPTY_PATH, AT_EMPTY_PATH)});
    // A path is answered as if nothing were there: ICU looks for zone files beside its own
    // data, and takes its own when it finds none.
    filter.failWith(SCMP_SYS(newfstatat), ENOENT, {masked(3, AT_EMPTY_PATH, 0)});
    filter.failWith(SCMP_SYS(statx), ENOENT, {masked(2, AT_EMPTY_PATH, 0)});
    // Nor where a link leads, refused quietly: the font library asks where the program lies, to
    // match its rules by the program's name (the export's layout), and a ThreadSanitizer runtime
    // where each library opened late lies; both go on without.
    filter.failWith(SCMP_SYS(readlink), EACCES);
  }
  // Threads of this process, and never a new process or namespace: clone3 hides its flags
  // from the filter, so it fails as if unknown and the C library falls back on clone.
  filter.allowWith(SCMP_SYS(clone), {equals32(0, threadFlags)});
  filter.failWith(SCMP_SYS(clone3), ENOSYS);
  // Waiting on and waking a thread of this process, with or without a deadline by the wall
  // clock; the priority-inheriting and requeueing operations never. Shared words too: a thread
  // that joins another waits on the word the kernel clears when that thread ends, and the
  // process maps no memory it shares with another.
  for (const int operation : {FUTEX_WAIT, FUTEX_WAKE, FUTEX_WAIT_BITSET, FUTEX_WAKE_BITSET})
    for (const int flags : {0, FUTEX_PRIVATE_FLAG, FUTEX_CLOCK_REALTIME, FUTEX_PRIVATE_FLAG | FUTEX_CLOCK_REALTIME}) {
      if ((flags & FUTEX_CLOCK_REALTIME) != 0 && operation != FUTEX_WAIT_BITSET) continue;
      filter.allowWith(SCMP_SYS(futex), {equals32(1, static_cast<std::uint64_t>(operation | flags))});
    }
  filter.allow({SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(exit), SCMP_SYS(exit_group), SCMP_SYS(gettid),
                SCMP_SYS(getpid), SCMP_SYS(getppid), SCMP_SYS(sched_yield)});
  // The cores this process may run on, which size its pools of threads; no other process's.
  // The C library asks for a thread's own when it describes the thread (the script engine
  // finds its stacks so) and takes ENOSYS as a kernel that keeps none.
  filter.allowWhen(SCMP_SYS(sched_getaffinity), 0, {0, self});
  filter.failWith(SCMP_SYS(sched_getaffinity), ENOSYS, {{0, SCMP_CMP_GT, self, 0}});
  filter.failWith(SCMP_SYS(sched_getaffinity), ENOSYS, {{0, SCMP_CMP_LT, self, 0}});
  // A thread's name, its own (the script engine names its helpers).
  filter.allowWhen(SCMP_SYS(prctl), 0, {PR_SET_NAME, PR_GET_NAME});
  // The script engine asks to run its collector's helpers at a lower priority; they keep the
  // process's. Refused by name, so that it is no surprise.
  filter.failWith(SCMP_SYS(sched_setscheduler), EACCES);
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
  // never raised, and only its own. Random numbers for hashing.
  filter.allow({SCMP_SYS(getuid), SCMP_SYS(geteuid), SCMP_SYS(getgid), SCMP_SYS(getegid), SCMP_SYS(sysinfo),
                SCMP_SYS(getrlimit), SCMP_SYS(getrandom)});
  for (const std::uint64_t pid : {std::uint64_t{0}, self})
    filter.allowWith(SCMP_SYS(prlimit64), {equals32(0, pid), {2, SCMP_CMP_EQ, 0, 0}});
#if defined(LW_THREAD_SANITIZER)
  allowForThreadSanitizer(filter);
#endif
#if defined(LW_ADDRESS_SANITIZER)
  allowForAddressSanitizer(filter);
#endif
}

// A process that may still send messages with descriptors in them can name their destination
// too, and set any flag on them: it keeps no socket but the log's and the connected Unix
// sockets it hands on through. A datagram socket it was started with (a parent's log, a
// service manager's notify socket, a UDP socket) would reach any socket on the machine, and an
// unconnected TCP socket would connect as it sends where Landlock cannot refuse it.
bool keptWhenHandingOn(int descriptor) {
  int type = 0;
  int domain = 0;
  socklen_t length = sizeof type;
  if (::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &length) != 0) return errno == ENOTSOCK;
  length = sizeof domain;
  if (::getsockopt(descriptor, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0) return false;
  if (domain != AF_UNIX || (type != SOCK_STREAM && type != SOCK_SEQPACKET)) return false;
  sockaddr_un peer{};
  length = sizeof peer;
  return ::getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

void closeSocketsNotHandedOnBut(int logSocket) {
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
    if (!keptWhenHandingOn(descriptor)) loose.push_back(descriptor);
  }
  ::closedir(folder);
  for (const int descriptor : loose) ::close(descriptor);
}

// The C library looks at /etc/localtime's status with each local date unless TZ names the zone,
// and ICU reads where it links to: both by path, which the filter refuses. So the zone is named
// in TZ first, as the link or Debian's /etc/timezone names it; with neither, the process keeps
// the C library's answer of UTC.
void nameTheTimeZone() {
  const char* named = std::getenv("TZ");
  if (named != nullptr && named[0] != 0) return;
  std::string zone;
  std::error_code error;
  const std::filesystem::path target = std::filesystem::read_symlink("/etc/localtime", error);
  const std::string text = error ? std::string() : target.string();
  constexpr std::string_view folder = "zoneinfo/";
  if (const std::size_t at = text.rfind(folder); at != std::string::npos) zone = text.substr(at + folder.size());
  if (zone.empty()) {
    std::ifstream file("/etc/timezone");
    std::getline(file, zone);
  }
  // A zone's name: letters, digits and the few marks the zone database uses, and no way up.
  const bool plain =
      !zone.empty() && zone.size() < 64 && zone.find("..") == std::string::npos &&
      zone.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/_+-") == std::string::npos;
  if (plain) ::setenv("TZ", (":" + zone).c_str(), 1);
  ::tzset();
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

Outcome confine(const std::vector<std::filesystem::path>& readable, Program program) {
  if (threadCount() > 1) {
    throw PlatformError(PlatformErrorInfo{std::string(PlatformErrorInfo::posixDomain), EBUSY,
                                          "The process cannot be confined while other threads run.", nullptr});
  }
  // Both need it, and it also keeps any program from gaining rights by its file mode.
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) throw PlatformError::posix(errno);
  // Before Landlock, which may refuse the way to the log's socket.
  const int logSocket = connectSystemLog();
  const Policy policy = policyOf(program);
  if (policy.sending == Sending::descriptors) closeSocketsNotHandedOnBut(logSocket);
  nameTheTimeZone();
  // Where the program lies, which the modules loaded later look beside: a link the filter
  // would not let be read.
  (void)runningExecutable();
  const bool sayRefusals = sayingRefusals();
  if (sayRefusals) prepareToSayRefusals();
  Filter filter(sayRefusals);
  allowFor(filter, policy, logSocket);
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
