#pragma once

// Carries out one switch order with the plug-in and Quick Look tools, judges the outcome from
// the listings before and after, keeps the marker that says the switch turned the mail
// client's preview off, and writes result.json twice, the second time with how long the
// first write took.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/QLSwitch/QLSwitchContract.hpp"

namespace letterwise {

// Runs one tool to its end. An implementation fills tool, arguments, status (-1 when it did
// not run the tool) and output; it may leave seconds out for the runner to measure.
class QLSwitchToolRunning {
 public:
  virtual ~QLSwitchToolRunning() = default;
  virtual QLSwitchToolRun run(const std::string& tool, const std::vector<std::string>& arguments) = 0;
};

// The command lines of a request, each the tool path followed by its arguments: one listing
// for status; listing, election change, Quick Look reset and listing again for a switch.
std::vector<std::vector<std::string>> commands(QLSwitchRequest request);

// The system clock as a Date.
Date systemNow();

struct QLSwitchRunner {
  std::shared_ptr<QLSwitchToolRunning> tools;
  std::optional<std::filesystem::path> container;  // without it nothing is written
  bool sandboxed = false;
  std::function<Date()> now = systemNow;

  // A new order for the request, made now and carried out.
  QLSwitchResult perform(QLSwitchRequest request) const;
  // Runs every command line of the order, writes the result when there is a container and
  // returns it. `startedAt` is when the helper process started; now() when none is given.
  QLSwitchResult perform(const QLSwitchOrder& order, std::optional<Date> startedAt) const;
};

}  // namespace letterwise
