#pragma once

// Log lines of the programs' edges, written to the journal with the subsystem as the
// identifier and the category as the field CATEGORY, or, where no journal runs, to syslog with
// the category in brackets before the text. Formats use the directives of the system log the code was first written
// for:
// `%{public}s`, `%{private}s`, `%d`, `%{public}ld`, `%{bool,public}d`, `%{public}.*f`,
// `%{public}f` and `%%`. Strings are private unless marked public, numbers public unless
// marked private; a private value reaches syslog as "<private>". Numbers never follow the
// process locale. This file depends on nothing else of the library, so that a small program
// can compile it alone.

#include <concepts>
#include <cstdint>
#include <ctime>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace letterwise {

enum class LogLevel { default_, error };

// One value handed to a format.
class LogArgument {
 public:
  enum class Kind { text, integer, real };

  LogArgument(std::string_view text) : kind_(Kind::text), text_(text) {}
  LogArgument(const std::string& text) : kind_(Kind::text), text_(text) {}
  LogArgument(const char* text) : kind_(Kind::text), text_(text ? text : "(null)") {}
  template <std::integral T>
  LogArgument(T number) : kind_(Kind::integer), integer_(static_cast<std::int64_t>(number)) {}
  LogArgument(double number) : kind_(Kind::real), real_(number) {}

  Kind kind() const { return kind_; }
  std::string_view text() const { return text_; }
  std::int64_t integer() const { return integer_; }
  double real() const { return real_; }

 private:
  Kind kind_;
  std::string_view text_;
  std::int64_t integer_ = 0;
  double real_ = 0;
};

// The line a format and its values make. With `revealPrivate` false a private value becomes
// "<private>". A directive without its value, or with a value of the wrong kind, prints
// "<missing>" or "<wrong kind>" in its place: a log line never fails.
std::string formatLogLine(std::string_view format, std::initializer_list<LogArgument> arguments, bool revealPrivate);

// Where the journal takes entries on a machine that runs one.
inline constexpr std::string_view journalSocketPath = "/run/systemd/journal/socket";

// One journal entry as its native protocol carries it in a datagram: a line "KEY=value" per
// field, or, for a value that holds a line end, the key, a line end, the value's length as 64-bit
// little-endian and the value.
std::string journalDatagram(std::initializer_list<std::pair<std::string_view, std::string_view>> fields);

// Sends one entry to the journal's socket at `socketPath`; false when nothing listens there.
bool sendToJournal(std::string_view socketPath,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> fields);

// A line as syslog takes it where no journal runs: "<13>Dec  7 09:05:01 name[pid]: text".
std::string syslogLine(const std::string& identifier, int priority, std::time_t when, std::string_view text);

// Connects the log's socket now, to the journal or else to syslog, and gives back its
// descriptor (-1 when neither listens). A process about to be confined calls it: once confined
// it can make no socket, and the log's must be connected so that it never needs to name a
// destination. Lines go through that descriptor from then on; a confined process holds no other.
int connectSystemLog();

// Closes the log's socket for good, once a confined process has said how it is confined: a
// reader taken over could otherwise write entries of any priority under any name. Lines logged
// afterwards go to standard error, which the process's parent reads and logs.
void closeSystemLog();

// Tests point the log at a journal of their own.
void setJournalSocketPath(std::string_view path);

struct LogRecord {
  std::string subsystem;
  std::string category;
  LogLevel level = LogLevel::default_;
  std::string text;  // private values shown as "<private>"
};

class Logger {
 public:
  Logger(std::string subsystem, std::string category);

  const std::string& subsystem() const { return subsystem_; }
  const std::string& category() const { return category_; }

  // Each line is also written to standard error, private values included.
  void setCopyToStandardError(bool copy) { copyToStandardError_ = copy; }

  void log(LogLevel level, std::string_view format, std::initializer_list<LogArgument> arguments) const;

  // A line at the default level (syslog's notice) and one at error level.
  template <typename... Values>
  void notice(std::string_view format, const Values&... values) const {
    log(LogLevel::default_, format, {LogArgument(values)...});
  }
  template <typename... Values>
  void error(std::string_view format, const Values&... values) const {
    log(LogLevel::error, format, {LogArgument(values)...});
  }

  // Tests take the lines in place of the system log; an empty function gives it back.
  static void setSink(std::function<void(const LogRecord&)> sink);

 private:
  std::string subsystem_;
  std::string category_;
  bool copyToStandardError_ = false;
};

}  // namespace letterwise
