#include "LetterwiseKit/Platform/Logger.hpp"

#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <mutex>
#include <set>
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

// The journal's own protocol, spoken here rather than through its client library: that library
// and the five it loads cost every program a fifth of a small message's whole run at start, for
// one datagram per line. The socket is made once, before a confinement refuses new ones.
bool sendToJournal(std::string_view socketPath,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
  static std::mutex mutex;
  static int socket = -1;
  std::lock_guard lock(mutex);
  if (socket < 0) socket = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socketPath.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
  const std::string datagram = journalDatagram(fields);
  iovec part{const_cast<char*>(datagram.data()), datagram.size()};
  msghdr message{};
  message.msg_name = &address;
  message.msg_namelen = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socketPath.size());
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  ssize_t sent;
  do sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
  while (sent < 0 && errno == EINTR);
  return sent == static_cast<ssize_t>(datagram.size());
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

// syslog keeps the identifier's pointer, so every identifier used stays alive in one set.
void writeSyslog(const std::string& identifier, int priority, const std::string& line) {
  static std::mutex mutex;
  static std::set<std::string> identifiers;
  static const std::string* opened = nullptr;
  std::lock_guard lock(mutex);
  const std::string* wanted = &*identifiers.insert(identifier).first;
  if (opened != wanted) {
    ::openlog(wanted->c_str(), LOG_PID, LOG_USER);
    opened = wanted;
  }
  ::syslog(priority, "%s", line.c_str());
}

// The journal keeps the category as a field of its own, which `journalctl CATEGORY=…` selects;
// plain syslog has only the text for it.
void writeSystemLog(const std::string& identifier, const std::string& category, LogLevel level,
                    const std::string& text) {
  const int priority = level == LogLevel::error ? LOG_ERR : LOG_NOTICE;
  const std::string priorityText = std::to_string(priority);
  if (sendToJournal(
          journalSocketPath,
          {{"MESSAGE", text}, {"PRIORITY", priorityText}, {"SYSLOG_IDENTIFIER", identifier}, {"CATEGORY", category}}))
    return;
  writeSyslog(identifier, priority, category.empty() ? text : "[" + category + "] " + text);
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
