#pragma once

// The preview's parsing: what every preview of a process shares, and the parse of one file, run
// on the process's parse queue or in the confined process that parses for the window
// (PreviewWorker).

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "LetterwiseKit/Loading/MessageLoader.hpp"
#include "LetterwiseKit/Model/MessageParsing.hpp"
#include "LetterwiseKit/Platform/InfoPlist.hpp"
#include "LetterwiseKit/Platform/Logger.hpp"
#include "LetterwiseKit/Platform/SerialQueue.hpp"
#include "LetterwiseKit/Types/SupportedTypes.hpp"
#include "PreviewOutcome.hpp"

namespace letterwise {

class PreviewWorker;

// What every preview of a process shares: its log, its parse queue, its settings and its one
// engine, made on first use and kept, failure included.
class PreviewProcess {
 public:
  using EngineFactory = std::function<std::unique_ptr<MessageParsing>(const std::optional<std::string>&)>;
  using Exit = std::function<void()>;

  static constexpr const char* queueLabel = "app.letterwise.mac.quicklook.parse";

  // Flushes what the process has written, then ends it with status 1 without running
  // destructors: the parse queue's thread may still be inside the script engine.
  static void exitWithFailure();

  explicit PreviewProcess(InfoPlist plist, EngineFactory makeEngine = defaultEngineFactory(),
                          Exit exit = exitWithFailure);
  PreviewProcess(const PreviewProcess&) = delete;
  PreviewProcess& operator=(const PreviewProcess&) = delete;

  // The process's own, from the Info.plist beside the program, made on first use.
  static PreviewProcess& shared();
  // Chooses the engine factory and exit of shared() before its first use (test builds).
  static void prepareShared(EngineFactory makeEngine, Exit exit = exitWithFailure);
  static EngineFactory defaultEngineFactory();

  // The LWEngine of the Info.plist, read on every request.
  std::optional<std::string> engineName() const { return plist_.string("LWEngine"); }

  // The kept engine, made with `name` on the first call; `startupMilliseconds` becomes what
  // making it took, and stays 0 afterwards. A kept failure throws the internalError problem
  // "The parser could not start: …". On `queue` only.
  MessageParsing& engine(const std::optional<std::string>& name, double& startupMilliseconds);

  // The file at `path` read as a message or a mailbox, with the kept engine, in this process;
  // what fails is the outcome's failure. On `queue` only, or in the process that parses for
  // the window (PreviewWorker).
  PreviewParse parse(const std::filesystem::path& path, QuickLookItem item);

  // The process that parses for this one, once it is set: every parse goes there.
  void setWorker(std::shared_ptr<PreviewWorker> worker) { worker_ = std::move(worker); }
  PreviewWorker* worker() const { return worker_.get(); }

  Logger log;
  const MessageLoader::Limit limit;
  const double watchdogSeconds;
  const Exit exit;

 private:
  InfoPlist plist_;
  EngineFactory makeEngine_;
  bool engineTried_ = false;
  std::unique_ptr<MessageParsing> engine_;
  std::string engineFailure_;
  std::shared_ptr<PreviewWorker> worker_;

 public:
  // Last, so that it is joined before anything its work uses goes.
  SerialQueue queue;
};

}  // namespace letterwise
