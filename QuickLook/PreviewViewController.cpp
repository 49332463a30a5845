#include "PreviewViewController.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <QWidget>
#include <charconv>
#include <cstdio>
#include <utility>
#include <variant>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Inspector/AnalysisRenderer.hpp"
#include "LetterwiseKit/Loading/ProcessMetrics.hpp"
#include "LetterwiseKit/Mailbox/MailboxLimits.hpp"
#include "LetterwiseKit/Mailbox/MailboxPreview.hpp"
#include "LetterwiseKit/Platform/CloseKeys.hpp"
#include "LetterwiseKit/Problems/GivenPath.hpp"
#include "LetterwiseKit/Render/MailboxQuickLookView.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"
#include "LetterwiseKit/Render/QuickLookPreviewView.hpp"
#include "LetterwiseKit/Types/SupportedTypes.hpp"
#include "PreviewConfiguration.hpp"
#include "PreviewWorker.hpp"

namespace letterwise {
namespace {

constexpr double mebibyte = 1'048'576.0;

// The root: whatever it holds fills it, as it is resized.
class RootView final : public QWidget {
 public:
  RootView() { setGeometry(0, 0, 720, 540); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    for (QObject* child : children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      if (widget && !widget->isWindow()) widget->setGeometry(rect());
    }
  }
};

std::string fixedOne(double number) {
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, 1);
  return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.0");
}

}  // namespace


struct PreviewViewController::Request {
  std::filesystem::path path;
  Completion completion;
  std::optional<std::string> engineName;
  ProcessMetrics::Moment start;
  QuickLookItem item = QuickLookItem::message;
  // Main queue only.
  bool finished = false;
  std::shared_ptr<DelayedTask> watchdog;
};

PreviewViewController::PreviewViewController(MainQueue& main, PreviewProcess& process, QObject* parent)
    : QObject(parent), main_(main), process_(process) {}

PreviewViewController::~PreviewViewController() = default;

QuickLookPreviewView* PreviewViewController::preview() const { return preview_.data(); }

void PreviewViewController::loadView() {
  root_ = std::make_unique<RootView>();
  addCloseKeys(*root_, EscapeCloses::yes);
  MessageRenderer::Options options;
  // Its pictures come from the parsing process, which sends PNG only.
  options.imageLimits.onlyPNG = true;
  auto* preview = new QuickLookPreviewView(MessageRenderer(options),
                                           AnalysisRenderer(13, options.locale, options.timeZone));
  preview->setGeometry(0, 0, 720, 540);
  preview_ = preview;
  placeMessageView();
}

void PreviewViewController::placeMessageView() {
  if (!root_ || !preview_) return;
  if (preview_->parentWidget() != root_.get()) {
    preview_->setParent(root_.get());
    preview_->setGeometry(root_->rect());
    preview_->show();
  }
  // The mailbox view goes only after the one-message view has left it.
  if (mailboxView_) delete mailboxView_.data();
}

std::int64_t PreviewViewController::byteCount(const std::filesystem::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return 0;
  return static_cast<std::int64_t>(status.st_size);
}

void PreviewViewController::preparePreviewOfFile(const std::filesystem::path& path, Completion completion) {
  auto request = std::make_shared<Request>();
  request->start = std::chrono::steady_clock::now();
  request->engineName = process_.engineName();
  request->item = quickLookItemOf(path);
  request->path = path;
  request->completion = std::move(completion);

  PreviewProcess* process = &process_;
  MainQueue* main = &main_;
  const std::string engineShown = request->engineName.value_or(std::string(Engines::defaultName));
  auto watchdog = [request, process, main, engineShown] {
    if (request->finished) return;
    request->finished = true;
    const std::int64_t bytes = byteCount(request->path);
    process->log.error("preview abandoned bytes=%{public}ld after_s=%{public}f engine=%{public}s", bytes,
                       process->watchdogSeconds, engineShown);
    auto completion = std::move(request->completion);
    completion(MessageProblem(MessageProblem::Kind::stopped,
                              PreviewConfiguration::stoppedDetail(process->watchdogSeconds)));
    // The parse cannot be stopped; ending the process is what frees it.
    main->after(0.5, process->exit);
  };
  if (PreviewConfiguration::armsWatchdog(process_.watchdogSeconds))
    request->watchdog = main_.after(process_.watchdogSeconds, std::move(watchdog));

  QPointer<PreviewViewController> self(this);
  process_.queue.async([self, request, process, main] {
    std::optional<PreviewParse> parse = process->worker()
                                            ? process->worker()->parse(request->path, request->item)
                                            : std::optional<PreviewParse>(process->parse(request->path, request->item));
    // The process that parsed is gone: a reader crashed there and said so; this one ends as it
    // would have had the reader crashed in it.
    if (!parse) return process->exit();
    const double parseMilliseconds = ProcessMetrics::milliseconds(request->start);
    auto outcome = std::make_shared<PreviewParse>(std::move(*parse));
    main->async([self, request, outcome, parseMilliseconds] {
      if (!self) {
        // The controller is gone: nothing is shown, and no watchdog answers for it.
        if (request->watchdog) request->watchdog->cancel();
        request->finished = true;
        return;
      }
      self->finish(request, std::move(*outcome), parseMilliseconds);
    });
  });
}

void PreviewViewController::finish(const std::shared_ptr<Request>& request, PreviewParse parse,
                                   double parseMilliseconds) {
  PreviewOutcome& outcome = parse.outcome;
  if (request->watchdog) request->watchdog->cancel();
  if (request->finished) return;
  request->finished = true;
  auto completion = std::move(request->completion);

  // Moved, not copied: the message's bodies and pictures can be tens of megabytes, and this
  // is the main thread.
  std::shared_ptr<const LoadedMessage> shown;
  std::string suffix;
  if (auto* failure = std::get_if<PreviewFailure>(&outcome.value)) {
    // A problem never stands under a stale mailbox list.
    placeMessageView();
    // The path was given just now, on the command line: nothing there, or a folder without a
    // mailbox, is said as such rather than as a file gone from a folder or a damaged one.
    if (preview_) preview_->showProblem(givenPathMessage(failure->problem, request->path));
    process_.log.error("preview failed bytes=%{public}ld error=%{private}s", parse.bytes, failure->description);
    completion(std::nullopt);
    return;
  }
  if (auto* message = std::get_if<PreviewOutcome::Message>(&outcome.value)) {
    placeMessageView();
    shown = std::make_shared<const LoadedMessage>(std::move(message->loaded));
  } else if (auto* mailbox = std::get_if<PreviewOutcome::Mailbox>(&outcome.value)) {
    showMailbox(mailbox->preview);
    if (auto* failure = std::get_if<PreviewFailure>(&mailbox->first)) {
      if (preview_) preview_->showProblem(UserMessage(failure->problem));
    } else {
      shown = std::make_shared<const LoadedMessage>(std::move(std::get<LoadedMessage>(mailbox->first)));
    }
    const auto& preview = mailbox->preview;
    suffix = " kind=mailbox messages=" + std::to_string(preview.total) + (preview.totalIsLowerBound ? "+" : "") +
             " listed=" + std::to_string(preview.rows.size()) + " scan_ms=" + fixedOne(mailbox->scanMilliseconds);
  }
  const std::int64_t flags = shown && shown->analysis ? static_cast<std::int64_t>(shown->analysis->flags.size()) : -1;
  if (shown && preview_) preview_->show(std::move(shown));
  const double totalMilliseconds = ProcessMetrics::milliseconds(request->start);
  process_.log.notice(
      "preview rendered engine=%{public}s renderer=%{public}s bytes=%{public}ld flags=%{public}ld%{public}s "
      "engine_startup_ms=%{public}.*f parse_total_ms=%{public}.*f total_ms=%{public}.*f "
      "footprint_before_mb=%{public}.*f footprint_after_mb=%{public}.*f footprint_peak_mb=%{public}.*f pid=%{public}d",
      request->engineName.value_or(std::string(Engines::defaultName)), "text", parse.bytes, flags, suffix, 1,
      parse.engineStartupMilliseconds, 1, parseMilliseconds, 1, totalMilliseconds, 1,
      static_cast<double>(parse.footprintBefore) / mebibyte, 1, static_cast<double>(parse.footprintAfter) / mebibyte, 1,
      static_cast<double>(parse.footprintPeak) / mebibyte, static_cast<int>(::getpid()));
  completion(std::nullopt);
}

void PreviewViewController::showMailbox(const MailboxPreview& preview) {
  if (!root_ || !preview_) return;
  auto* mailbox = new MailboxQuickLookView(preview_.data(), root_.get());
  // An earlier mailbox view goes once the one-message view has left it.
  if (mailboxView_) delete mailboxView_.data();
  mailboxView_ = mailbox;
  mailbox->setGeometry(root_->rect());
  mailbox->show(preview);
  mailbox->show();
  preview_->show();
}

}  // namespace letterwise
