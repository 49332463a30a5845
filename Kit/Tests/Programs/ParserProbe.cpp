// letterwise-parser-probe: the parse service with one more engine, "probe", for tests only.
// Its parse tries from inside the confined service what the sandbox must refuse, and says in
// the subject what happened, with the size of the message it was sent and the moments its
// parse began and ended (for telling whether two requests overlapped).

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "LetterwiseKit/Model/MessageParsing.hpp"
#include "LetterwiseKit/ParseService/ParseServiceProgram.hpp"
#include "LetterwiseKit/Platform/InfoPlist.hpp"

namespace letterwise {
namespace {

std::string outcome(int fd) {
  if (fd >= 0) {
    ::close(fd);
    return "allowed";
  }
  switch (errno) {
    case EACCES:
      return "EACCES";
    case EPERM:
      return "EPERM";
    default:
      return "errno" + std::to_string(errno);
  }
}

long long now() {
  timespec moment{};
  ::clock_gettime(CLOCK_MONOTONIC, &moment);
  return static_cast<long long>(moment.tv_sec) * 1000000000LL + moment.tv_nsec;
}

class ProbeEngine : public MessageParsing {
 public:
  std::string engineName() const override { return "probe"; }
  ParsedMessage parse(ByteView data, const std::string& filename, MailFormat) override {
    long long began = now();
    std::string report;
    report += "open:" + outcome(::open("/etc/hostname", O_RDONLY | O_CLOEXEC));
    report += " list:" + outcome(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    report += " inet:" + outcome(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    report += " unix:" + outcome(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    report += " bytes:" + std::to_string(data.size());
    if (filename.starts_with("slow")) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ParsedMessage message;
    message.subject = report;
    message.text = std::to_string(began) + " " + std::to_string(now());
    return message;
  }
};

}  // namespace
}  // namespace letterwise

int main() {
  using namespace letterwise;
  auto engine = InfoPlist::main().string("LWEngine");
  if (engine == "probe") {
    ParseServiceProgram::run([] { return std::make_unique<ProbeEngine>(); });
  }
  ParseServiceProgram::run(ParseServiceProgram::engineMaker(engine));
}
