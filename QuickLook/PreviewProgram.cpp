/*
 * Runs the preview program: reads the arguments, starts the parsing process, opens one window and
 * shows the files in it one after the other. Each preview starts the next from its completion,
 * which arrives through the Qt event loop, and after the last one the window is saved as a
 * picture, the process ends, or the window stays open. The order of the start matters: the worker
 * comes before QApplication, and it is set on the shared process before the first file is
 * previewed.
 */
#include "PreviewProgram.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTimer>
#include <QWidget>
#include <iostream>
#include <memory>

#include "LetterwiseKit/Loading/ParseBudget.hpp"
#include "LetterwiseKit/Platform/ProcessEnd.hpp"
#include "LetterwiseKit/Platform/QtMainQueue.hpp"
#include "LetterwiseKit/Render/QuickLookPreviewView.hpp"
#include "PreviewWorker.hpp"

namespace letterwise {
namespace {

// Closing the window ends the process at once: a parse still running cannot be waited for.
class CloseEndsProcess final : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Only a close is acted on; returning false lets the window handle its other events as usual.
    if (event->type() == QEvent::Close) endProcessNow(0);
    return false;
  }
};

// Writes the window as a PNG; the sentence of what went wrong, or none.
std::optional<std::string> writeScreenshot(QWidget& window, const std::filesystem::path& path) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return path.string() + ": " + file.errorString().toStdString();
  QImageWriter writer(&file, "png");
  if (!writer.write(window.grab().toImage())) return path.string() + ": " + writer.errorString().toStdString();
  file.close();
  // Closing writes out what the file still buffers, so a full disk may show only here, after the
  // image writer has reported success.
  if (file.error() != QFileDevice::NoError) return path.string() + ": " + file.errorString().toStdString();
  return std::nullopt;
}

// The callbacks hold a plain pointer to this object, so it has to stay in place until the event
// loop ends; runPreviewProgram owns it for that long.
struct Run {
  PreviewArguments arguments;
  PreviewViewController* controller = nullptr;
  QWidget* window = nullptr;

  // With two files the calls run 0, 1, 2, and 2 equals the count, so afterLast takes over. A path
  // such as "mail/" has an empty filename, so the title shows the whole path.
  void preview(std::size_t index) {
    if (index == arguments.files.size()) return afterLast();
    const auto& path = arguments.files[index];
    window->setWindowTitle(QString::fromStdString(path.filename().empty() ? path.string() : path.filename().string()));
    ParseBudget::reportCrashesAsStopped(path);
    controller->preparePreviewOfFile(path, [this, index, path](const std::optional<MessageProblem>& problem) {
      // A problem arrives only when the watchdog gave up on the parse. A file that merely fails to
      // load is shown as a problem in the window and completes without one, so the next file still
      // follows.
      if (problem) {
        // The controller ends the process itself, once its parse had time to be abandoned.
        std::cerr << "letterwise-preview: " << path.string() << ": " << problem->detail << std::endl;
        return;
      }
      preview(index + 1);
    });
  }

  // A screenshot ends the process even without --exit, with status 1 if it could not be written.
  // With neither option the window stays until it is closed.
  void afterLast() {
    if (arguments.screenshot) {
      // Once what the last preview queued is drawn.
      QTimer::singleShot(50, [this] {
        QApplication::processEvents();
        if (auto failure = writeScreenshot(*window, *arguments.screenshot)) {
          std::cerr << "letterwise-preview: " << *failure << std::endl;
          endProcessNow(1);
        }
        endProcessNow(0);
      });
    } else if (arguments.exitAfterLast) {
      endProcessNow(0);
    }
  }
};

}  // namespace

std::variant<PreviewArguments, std::string> parsePreviewArguments(const std::vector<std::string>& arguments) {
  PreviewArguments parsed;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // An empty word and a lone "-" count as files. After "--" every word does: "--exit -- -a.eml"
    // gives exitAfterLast and the one file "-a.eml".
    if (optionsEnd || argument.empty() || argument[0] != '-' || argument == "-") {
      parsed.files.emplace_back(argument);
    } else if (argument == "--") {
      optionsEnd = true;
    } else if (argument == "--exit") {
      parsed.exitAfterLast = true;
    } else if (argument == "--log-stderr") {
      parsed.logToStandardError = true;
    } else if (argument == "--screenshot") {
      if (i + 1 == arguments.size()) return std::string("--screenshot needs a file name");
      // Takes the next word whatever it looks like, so "--screenshot --exit a.eml" writes to a
      // file named "--exit" and does not set exitAfterLast.
      parsed.screenshot = arguments[++i];
    } else {
      return "unknown option " + argument;
    }
  }
  if (parsed.files.empty()) return std::string("no file to preview");
  return parsed;
}

int runPreviewProgram(int argc, char** argv, PreviewProcess::EngineFactory makeEngine) {
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  // Runs before QApplication sees argv, so Qt's own options, such as -platform, are refused here
  // as unknown.
  auto parsed = parsePreviewArguments(words);
  if (auto* error = std::get_if<std::string>(&parsed)) {
    std::cerr << "letterwise-preview: " << *error << "\n" << previewUsage << std::endl;
    return 2;
  }
  auto run = std::make_unique<Run>();
  run->arguments = std::get<PreviewArguments>(std::move(parsed));
  ParseBudget::apply();
  // Forked while this process runs one thread and has no display connection, which the
  // process that parses must never hold.
  std::shared_ptr<PreviewWorker> worker;
  try {
    worker = PreviewWorker::start(run->arguments.files, makeEngine);
  } catch (const std::exception& error) {
    std::cerr << "letterwise-preview: the parsing process could not start: " << error.what() << std::endl;
    return 1;
  }
  QApplication application(argc, argv);

  // The caller's factory went to the worker, which does the parsing; this process keeps the
  // default one. The choice must precede shared(), which reads it once.
  PreviewProcess::prepareShared(PreviewProcess::defaultEngineFactory());
  PreviewProcess& process = PreviewProcess::shared();
  process.setWorker(std::move(worker));
  process.log.setCopyToStandardError(run->arguments.logToStandardError);

  static QtMainQueue main;
  // Never destroyed: the process ends without running destructors while a parse may run.
  auto* controller = new PreviewViewController(main, process);
  controller->loadView();
  QWidget* window = controller->view();
  window->resize(720, 540);
  window->installEventFilter(new CloseEndsProcess);
  window->show();
  run->controller = controller;
  run->window = window;
  // The parser refuses an empty list, so file 0 exists. This call only queues the parse; its
  // answer is delivered once exec() runs.
  run->preview(0);
  const int status = application.exec();
  endProcessNow(status);
}

}  // namespace letterwise
