#pragma once

// The preview of one file at a time in a fixed root widget: a message with its inspector
// panes, or a mailbox's list above its first message. Files are read and parsed on one serial
// queue shared by the whole process, under a watchdog that answers for a parse that hangs and
// then ends the process, because nothing can stop a parse from outside.

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "LetterwiseKit/Loading/MessageLoader.hpp"
#include "LetterwiseKit/Model/MessageParsing.hpp"
#include "LetterwiseKit/Platform/InfoPlist.hpp"
#include "LetterwiseKit/Platform/Logger.hpp"
#include "LetterwiseKit/Platform/MainQueue.hpp"
#include "LetterwiseKit/Platform/SerialQueue.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"
#include "LetterwiseKit/Types/SupportedTypes.hpp"
#include "PreviewOutcome.hpp"

class QWidget;

namespace letterwise {

class QuickLookPreviewView;
class PreviewWorker;
struct MailboxPreview;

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

class PreviewViewController : public QObject {
 public:
  // No problem once the content is in place, whatever it shows; the stopped problem when the
  // watchdog answered first.
  using Completion = std::function<void(const std::optional<MessageProblem>&)>;

  explicit PreviewViewController(MainQueue& main, PreviewProcess& process = PreviewProcess::shared(),
                                 QObject* parent = nullptr);
  ~PreviewViewController() override;

  // Builds the root widget with the one-message view filling it.
  void loadView();
  // The root widget, owned by the controller; none before loadView().
  QWidget* view() const { return root_.get(); }
  QuickLookPreviewView* preview() const;

  // Starts the preview and returns at once; `completion` runs once, on the main queue.
  void preparePreviewOfFile(const std::filesystem::path& path, Completion completion);

  // The file's size when it is a regular file, else 0: a lookup never fails a preview.
  static std::int64_t byteCount(const std::filesystem::path& path);

 private:
  struct Request;

  void finish(const std::shared_ptr<Request>& request, PreviewParse parse, double parseMilliseconds);
  void placeMessageView();
  void showMailbox(const MailboxPreview& preview);

  MainQueue& main_;
  PreviewProcess& process_;
  std::unique_ptr<QWidget> root_;
  QPointer<QuickLookPreviewView> preview_;
  QPointer<QWidget> mailboxView_;
};

}  // namespace letterwise
