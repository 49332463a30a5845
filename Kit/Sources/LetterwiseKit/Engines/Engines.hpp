#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LetterwiseKit/Model/MessageParsing.hpp"

namespace letterwise::Engines {

// The engine names, "jsc" then "native".
const std::vector<std::string>& names();
inline constexpr std::string_view defaultName = "jsc";

// A new engine by exact name: none or "jsc" the script engine (its errors pass unchanged),
// "native" the native engine; any other name fails with `unknown parsing engine "NAME"`.
std::unique_ptr<MessageParsing> make(const std::optional<std::string>& name);

// Makes an engine; throws as make() does.
using Maker = std::function<std::unique_ptr<MessageParsing>()>;

// The maker of the engine named `name`, for a process about to lose its file system: what
// making it needs from there (the script engine's module and parser script) is read now, and
// a failure to read it surfaces when the engine is made.
Maker prepare(const std::optional<std::string>& name);

// One engine of each name, in the order of names(); the first failure ends the call.
std::vector<std::unique_ptr<MessageParsing>> available();

// A process's engine: made on first use and kept, failure included. After a failure every
// parse fails with "The parser could not start: " and the kept error's sentence.
class Kept {
 public:
  using Factory = std::unique_ptr<MessageParsing> (*)(const std::optional<std::string>&);

  explicit Kept(std::optional<std::string> name, Factory factory = make)
      : name_(std::move(name)), factory_(factory) {}

  // The kept engine, or the MailParseError of the kept failure.
  MessageParsing& engine();

  // Reads now what making the engine needs from the file system (prepare()); the engine is
  // still made on first use. Call before the first engine().
  void prepare();

 private:
  std::optional<std::string> name_;
  Factory factory_;
  Maker prepared_;
  std::once_flag once_;
  std::unique_ptr<MessageParsing> engine_;
  std::string failure_;
};

// The engine this program's Info.plist names under LWEngine, kept for the process.
Kept& ofThisProcess();

}  // namespace letterwise::Engines
