#include "LetterwiseKit/Platform/Logger.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

namespace letterwise {

namespace {

struct Directive {
  bool isPublic = false;
  bool isPrivate = false;
  bool isBool = false;
  bool precisionFromArgument = false;
  int precision = -1;
  char conversion = 0;
};

bool isLengthModifier(char c) { return c == 'h' || c == 'l' || c == 'q' || c == 'j' || c == 'z' || c == 't'; }

void appendInteger(std::string& out, std::int64_t number) {
  char buffer[24];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
  out.append(buffer, end);
}

void appendFixed(std::string& out, double number, int precision) {
  char buffer[400];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, precision);
  if (result.ec == std::errc())
    out.append(buffer, result.ptr);
  else
    out += "<too long>";
}

// Reads one directive after its '%', at `i`; returns where the format goes on, or npos when the
// text from `i` is no directive.
std::size_t readDirective(std::string_view format, std::size_t i, Directive& d) {
  if (i < format.size() && format[i] == '{') {
    std::size_t close = format.find('}', i);
    if (close == std::string_view::npos) return std::string_view::npos;
    std::string_view attributes = format.substr(i + 1, close - i - 1);
    while (!attributes.empty()) {
      std::size_t comma = attributes.find(',');
      std::string_view word = attributes.substr(0, comma);
      while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
      if (word == "public") d.isPublic = true;
      if (word == "private") d.isPrivate = true;
      if (word == "bool" || word == "BOOL") d.isBool = true;
      attributes = comma == std::string_view::npos ? std::string_view() : attributes.substr(comma + 1);
    }
    i = close + 1;
  }
  if (i < format.size() && format[i] == '.') {
    ++i;
    if (i < format.size() && format[i] == '*') {
      d.precisionFromArgument = true;
      ++i;
    } else {
      d.precision = 0;
      // At most three digits: a precision is small, and the number stays within an int.
      for (int digits = 0; i < format.size() && format[i] >= '0' && format[i] <= '9' && digits < 3; ++i, ++digits)
        d.precision = d.precision * 10 + (format[i] - '0');
    }
  }
  while (i < format.size() && isLengthModifier(format[i])) ++i;
  if (i >= format.size()) return std::string_view::npos;
  d.conversion = format[i];
  switch (d.conversion) {
    case 's':
    case '@':
    case 'd':
    case 'i':
    case 'u':
    case 'f':
    case 'F':
      return i + 1;
    default:
      return std::string_view::npos;
  }
}

}  // namespace

std::string formatLogLine(std::string_view format, std::initializer_list<LogArgument> arguments, bool revealPrivate) {
  std::string out;
  out.reserve(format.size() + 32);
  const LogArgument* next = arguments.begin();
  auto take = [&]() -> const LogArgument* { return next == arguments.end() ? nullptr : next++; };

  std::size_t i = 0;
  while (i < format.size()) {
    std::size_t percent = format.find('%', i);
    if (percent == std::string_view::npos) {
      out.append(format.substr(i));
      break;
    }
    out.append(format.substr(i, percent - i));
    if (percent + 1 < format.size() && format[percent + 1] == '%') {
      out += '%';
      i = percent + 2;
      continue;
    }
    Directive d;
    std::size_t after = readDirective(format, percent + 1, d);
    if (after == std::string_view::npos) {
      out += '%';
      i = percent + 1;
      continue;
    }
    i = after;

    int precision = d.precision;
    if (d.precisionFromArgument) {
      const LogArgument* given = take();
      precision = given && given->kind() == LogArgument::Kind::integer ? static_cast<int>(given->integer()) : -1;
    }
    const LogArgument* value = take();
    if (!value) {
      out += "<missing>";
      continue;
    }
    const bool isText = d.conversion == 's' || d.conversion == '@';
    const bool isPrivate = d.isPrivate || (isText && !d.isPublic);
    if (isPrivate && !revealPrivate) {
      out += "<private>";
      continue;
    }
    if (isText) {
      if (value->kind() == LogArgument::Kind::text)
        out.append(value->text());
      else
        out += "<wrong kind>";
    } else if (d.conversion == 'f' || d.conversion == 'F') {
      if (precision < 0 || precision > 40) precision = 6;
      if (value->kind() == LogArgument::Kind::real)
        appendFixed(out, value->real(), precision);
      else if (value->kind() == LogArgument::Kind::integer)
        appendFixed(out, static_cast<double>(value->integer()), precision);
      else
        out += "<wrong kind>";
    } else if (value->kind() != LogArgument::Kind::integer) {
      out += "<wrong kind>";
    } else if (d.isBool) {
      out += value->integer() != 0 ? "true" : "false";
    } else {
      appendInteger(out, value->integer());
    }
  }
  return out;
}

std::string journalDatagram(std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
  std::string datagram;
  for (const auto& [key, value] : fields) {
    datagram.append(key);
    if (value.find('\n') == std::string_view::npos) {
      datagram += '=';
    } else {
      datagram += '\n';
      std::uint64_t length = value.size();
      for (int byte = 0; byte < 8; ++byte, length >>= 8) datagram += static_cast<char>(length & 0xFF);
    }
    datagram.append(value);
    datagram += '\n';
  }
  return datagram;
}

namespace {

// A datagram socket connected to one log service. Connected, it needs no destination with
// each line, so a confined process can be refused every datagram that names one: what it
// holds then reaches this service only.
class LogLink {
 public:
  // Sends one datagram whole. Connects on first use, and once more when the service went away
  // since (restarted, or replaced); false when nothing listens at `path`.
  bool send(std::string_view path, std::string_view datagram) {
    if ((fd_ < 0 || path != path_) && !connect(path)) return false;
    return sendOnce(datagram) || (connect(path) && sendOnce(datagram));
  }

  // Makes a socket and connects it to `path`. A socket held already keeps its number, so a
  // confinement that knows the number still tells it apart; one that could not be connected
  // is closed, never kept.
  bool connect(std::string_view path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    const int made = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (made < 0) return false;
    int result;
    do result = ::connect(made, reinterpret_cast<const sockaddr*>(&address), length);
    while (result < 0 && errno == EINTR);
    if (result < 0 || (fd_ >= 0 && ::dup3(made, fd_, O_CLOEXEC) < 0)) {
      ::close(made);
      return false;
    }
    if (fd_ >= 0)
      ::close(made);
    else
      fd_ = made;
    path_ = path;
    return true;
  }

  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    path_.clear();
  }

  int fd() const { return fd_; }

 private:
  bool sendOnce(std::string_view datagram) const {
    ssize_t sent;
    do sent = ::send(fd_, datagram.data(), datagram.size(), MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(datagram.size());
  }

  int fd_ = -1;
  std::string path_;
};

constexpr std::string_view syslogSocketPath = "/dev/log";

struct SystemLog {
  std::mutex mutex;
  LogLink journal;
  LogLink syslog;
  std::string journalPath{journalSocketPath};
  bool closed = false;  // for good: lines go to standard error
};

SystemLog& systemLog() {
  static SystemLog log;
  return log;
}

}  // namespace

// The journal's own protocol, spoken here rather than through its client library: that library
// and the six it loads cost every program a fifth of a small message's whole run at start, for
// one datagram per line.
bool sendToJournal(std::string_view socketPath,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
  SystemLog& log = systemLog();
  const std::string datagram = journalDatagram(fields);
  std::lock_guard lock(log.mutex);
  return !log.closed && log.journal.send(socketPath, datagram);
}

std::string syslogLine(const std::string& identifier, int priority, std::time_t when, std::string_view text) {
  static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  ::localtime_r(&when, &local);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%s %2d %02d:%02d:%02d", months[local.tm_mon % 12], local.tm_mday, local.tm_hour,
                local.tm_min, local.tm_sec);
  std::string line = "<" + std::to_string(priority | LOG_USER) + ">" + stamp + " " + identifier + "[" +
                     std::to_string(::getpid()) + "]: ";
  return line.append(text);
}

int connectSystemLog() {
  SystemLog& log = systemLog();
  std::lock_guard lock(log.mutex);
  // Connected anew even when connected already: a journal may have restarted since.
  if (log.journal.connect(log.journalPath)) {
    log.syslog.close();
    return log.journal.fd();
  }
  log.journal.close();
  if (!log.syslog.connect(syslogSocketPath)) log.syslog.close();
  return log.syslog.fd();
}

void closeSystemLog() {
  SystemLog& log = systemLog();
  std::lock_guard lock(log.mutex);
  log.closed = true;
  log.journal.close();
  log.syslog.close();
}

namespace {

std::string journalPath() {
  SystemLog& log = systemLog();
  std::lock_guard lock(log.mutex);
  return log.journalPath;
}

}  // namespace

void setJournalSocketPath(std::string_view path) {
  SystemLog& log = systemLog();
  std::lock_guard lock(log.mutex);
  log.journalPath = path;
}

namespace {

std::mutex& sinkMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<void(const LogRecord&)>& sinkSlot() {
  static std::function<void(const LogRecord&)> sink;
  return sink;
}

void writeStandardError(std::string line) {
  line += '\n';
  std::size_t written = 0;
  while (written < line.size()) {
    ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += static_cast<std::size_t>(n);
  }
}

// The journal keeps the category as a field of its own, which `journalctl CATEGORY=…` selects;
// plain syslog has only the text for it.
void writeSystemLog(const std::string& identifier, const std::string& category, LogLevel level,
                    const std::string& text) {
  const int priority = level == LogLevel::error ? LOG_ERR : LOG_NOTICE;
  const std::string priorityText = std::to_string(priority);
  if (sendToJournal(
          journalPath(),
          {{"MESSAGE", text}, {"PRIORITY", priorityText}, {"SYSLOG_IDENTIFIER", identifier}, {"CATEGORY", category}}))
    return;
  SystemLog& log = systemLog();
  std::unique_lock lock(log.mutex);
  if (log.closed) {
    lock.unlock();
    return writeStandardError(identifier + "[" + category + "]: " + text);
  }
  log.syslog.send(syslogSocketPath, syslogLine(identifier, priority, std::time(nullptr),
                                               category.empty() ? text : "[" + category + "] " + text));
}

}  // namespace

Logger::Logger(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

void Logger::log(LogLevel level, std::string_view format, std::initializer_list<LogArgument> arguments) const {
  std::string text = formatLogLine(format, arguments, false);
  {
    std::lock_guard lock(sinkMutex());
    if (sinkSlot())
      sinkSlot()(LogRecord{subsystem_, category_, level, text});
    else
      writeSystemLog(subsystem_, category_, level, text);
  }
  if (copyToStandardError_) writeStandardError(formatLogLine(format, arguments, true));
}

void Logger::setSink(std::function<void(const LogRecord&)> sink) {
  std::lock_guard lock(sinkMutex());
  sinkSlot() = std::move(sink);
}

}  // namespace letterwise
