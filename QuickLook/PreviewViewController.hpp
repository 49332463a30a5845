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
#include "PreviewProcess.hpp"

class QWidget;

namespace letterwise {

class QuickLookPreviewView;
struct MailboxPreview;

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
