/*
 * Reads one file as a message or a mailbox, using an engine that is made once and kept, and turns
 * a failed load into a value of the outcome. The parse fetches the engine only when a load needs
 * it: a mailbox is scanned for its list first, then its first message is loaded, and each of the
 * two steps has a failure of its own. Memory readings frame the work. The shared instance takes
 * its factory and exit from a choice that has to be set before its first use. The kept engine has
 * no lock, so parses must run one at a time.
 */
#include "PreviewProcess.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <utility>
#include <variant>

#include "LetterwiseKit/Analysis/AnalysisLimits.hpp"
#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Loading/ProcessMetrics.hpp"
#include "LetterwiseKit/Mailbox/MailboxLimits.hpp"
#include "LetterwiseKit/Mailbox/MailboxPreview.hpp"
#include "LetterwiseKit/ParseService/WindowCopy.hpp"
#include "PreviewConfiguration.hpp"
#include "PreviewViewController.hpp"
#include "PreviewWorker.hpp"

namespace letterwise {

void PreviewProcess::exitWithFailure() {
  // _exit does not flush stdio's buffers as exit would, so text still waiting in them would be
  // lost without these two calls.
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(1);
}

PreviewProcess::EngineFactory PreviewProcess::defaultEngineFactory() {
  return [](const std::optional<std::string>& name) { return Engines::make(name); };
}

// Members are initialised in the order the class declares them: limit and watchdogSeconds come
// before plist_, so they read the parameter while it is still whole. Declaring plist_ ahead of
// them would make them read a moved-from plist.
PreviewProcess::PreviewProcess(InfoPlist plist, EngineFactory makeEngine, Exit exit)
    : log("app.letterwise.mac", "quicklook"),
      limit(PreviewConfiguration::byteLimit(plist.string("LWPreviewByteLimitMB"))),
      watchdogSeconds(PreviewConfiguration::watchdogSeconds(plist.string("LWWatchdogSeconds"))),
      exit(std::move(exit)),
      plist_(std::move(plist)),
      makeEngine_(std::move(makeEngine)),
      queue(queueLabel) {}

namespace {

struct SharedChoice {
  PreviewProcess::EngineFactory makeEngine = PreviewProcess::defaultEngineFactory();
  PreviewProcess::Exit exit = PreviewProcess::exitWithFailure;
};

SharedChoice& sharedChoice() {
  static SharedChoice choice;
  return choice;
}

}  // namespace

// The choice is copied into the shared process when that is made, so a call after the first
// shared() changes nothing there.
void PreviewProcess::prepareShared(EngineFactory makeEngine, Exit exit) {
  sharedChoice() = SharedChoice{std::move(makeEngine), std::move(exit)};
}

PreviewProcess& PreviewProcess::shared() {
  // Never destroyed: the parse queue's thread may be inside a parse when the program ends.
  static PreviewProcess* process =
      new PreviewProcess(InfoPlist::main(), sharedChoice().makeEngine, sharedChoice().exit);
  return *process;
}

MessageParsing& PreviewProcess::engine(const std::optional<std::string>& name, double& startupMilliseconds) {
  if (!engineTried_) {
    // Set before the attempt, so a factory that fails is not run again: later calls go straight to
    // the kept sentence and throw it anew for each file.
    engineTried_ = true;
    const auto started = std::chrono::steady_clock::now();
    try {
      engine_ = makeEngine_(name);
      if (!engine_) engineFailure_ = "no engine was made";
    } catch (const Error& error) {
      engineFailure_ = error.sentence();
    } catch (const std::exception& error) {
      engineFailure_ = error.what();
    }
    // Reached after a caught failure too, so a failed start also reports the time it took.
    startupMilliseconds = ProcessMetrics::milliseconds(started);
  }
  if (!engine_)
    throw MessageProblem(MessageProblem::Kind::internalError, "The parser could not start: " + engineFailure_);
  return *engine_;
}

PreviewParse PreviewProcess::parse(const std::filesystem::path& path, QuickLookItem item) {
  PreviewParse parse;
  parse.footprintBefore = ProcessMetrics::footprintBytes();
  const std::optional<std::string> name = engineName();
  // Deferred on purpose: a mailbox is scanned before this runs, so an engine that cannot start
  // costs it the first message but not its rows. For a single message the same failure is the
  // whole outcome.
  auto kept = [&]() -> MessageParsing& { return engine(name, parse.engineStartupMilliseconds); };
  parse.bytes = PreviewViewController::byteCount(path);
  if (item == QuickLookItem::mailbox) {
    try {
      const auto scanStart = std::chrono::steady_clock::now();
      MailboxPreview preview = MailboxPreview::make(path, MailboxLimits::standard());
      const double scanMilliseconds = ProcessMetrics::milliseconds(scanStart);
      parse.bytes = preview.mailboxBytes;
      // The inner try keeps a first message that cannot be loaded apart from the list. It has to
      // finish before the preview is moved into the outcome below, since loadFirst works on that
      // preview.
      std::variant<LoadedMessage, PreviewFailure> first = [&]() -> std::variant<LoadedMessage, PreviewFailure> {
        try {
          LoadedMessage loaded = preview.loadFirst(kept(), AnalysisLimits::preview);
          WindowCopy::dropAttachmentBytes(loaded.message);
          return loaded;
        } catch (...) {
          return PreviewFailure::ofCurrentException(path);
        }
      }();
      parse.outcome.value = PreviewOutcome::Mailbox{std::move(preview), std::move(first), scanMilliseconds};
    } catch (...) {
      parse.outcome.value = PreviewFailure::ofCurrentException(path);
    }
  } else {
    try {
      LoadedMessage loaded = MessageLoader::load(path, kept(), limit, AnalysisLimits::preview);
      // Only the inline pictures are shown: the other attachments' bytes go back now.
      WindowCopy::dropAttachmentBytes(loaded.message);
      parse.outcome.value = PreviewOutcome::Message{std::move(loaded)};
    } catch (...) {
      parse.outcome.value = PreviewFailure::ofCurrentException(path);
    }
  }
  // Read while the outcome is still held, so the figure includes the loaded message.
  parse.footprintAfter = ProcessMetrics::footprintBytes();
  parse.footprintPeak = ProcessMetrics::peakFootprintBytes();
  return parse;
}

}  // namespace letterwise
