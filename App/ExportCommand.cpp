#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStandardPaths>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "Commands.hpp"
#include "LetterwiseKit/Analysis/AnalysisLimits.hpp"
#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Export/ExportWords.hpp"
#include "LetterwiseKit/Export/MessageExport.hpp"
#include "LetterwiseKit/Export/PrintPagesView.hpp"
#include "LetterwiseKit/Loading/MessageLoader.hpp"
#include "LetterwiseKit/Loading/ParseBudget.hpp"
#include "LetterwiseKit/Mailbox/MailboxLimits.hpp"
#include "LetterwiseKit/Mailbox/SourceKind.hpp"
#include "LetterwiseKit/Confinement/ChildOutput.hpp"
#include "LetterwiseKit/Confinement/ConfinedProcess.hpp"
#include "LetterwiseKit/Platform/FileDescriptor.hpp"
#include "LetterwiseKit/Platform/ImageCodec.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"
#include "LetterwiseKit/Settings/Store/ManagedSettings.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"

namespace letterwise::app {
namespace {

struct ExportRequest {
  std::string file;
  std::string output;
  bool appendix = false;
};

ExportRequest request(const Arguments& arguments) {
  ExportRequest request;
  std::vector<std::string> paths;
  for (const auto& argument : arguments) {
    if (argument == "--appendix")
      request.appendix = true;
    else
      paths.push_back(argument);
  }
  if (paths.size() != 2) throw UsageError{"export takes one message file and the PDF to write."};
  request.file = paths[0];
  request.output = paths[1];
  return request;
}

// Text layout needs Qt's fonts, not a screen, and the process that lays a stranger's message
// out must hold no connection to a display, through which it could reach the user's other
// windows: Qt's offscreen display, whatever QT_QPA_PLATFORM says.
std::unique_ptr<QGuiApplication> guiApplication() {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "letterwise";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QGuiApplication>(argc, argv);
}

// What a printout reads by path once confined: the fonts, fontconfig's configuration and
// caches, and the shared data they point into. All of it only read; of the user's own files,
// only their fonts and the font cache.
std::vector<std::filesystem::path> fontPlaces() {
  std::vector<std::filesystem::path> places{"/usr/share", "/etc/fonts", "/var/cache/fontconfig"};
  for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::FontsLocation))
    places.emplace_back(folder.toStdString());
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (!cache.isEmpty()) places.emplace_back((cache + "/fontconfig").toStdString());
  return places;
}

void printUserMessage(const UserMessage& message) {
  std::cerr << message.summary() << "\n";
  if (!message.details.empty()) std::cerr << message.details << "\n";
}

// What is being thrown, inside a catch block, as the problem of `file`.
void printCurrentProblem(const std::string& file) {
  printUserMessage(UserMessage::forCommandLine(MessageProblem::fromCurrentException(std::filesystem::path(file))));
}

// The child that makes the printout: it opens the message and what the printout needs, then
// confines itself before it reads a byte of the message; it parses, lays out and writes the
// PDF into the pending file it was handed, and reports the number of pages on `report`.
int printConfined(const ExportRequest& exporting, const MessageExport::PendingPDF& pdf, int report) {
  std::optional<FileDescriptor> input;
  try {
    Engines::ofThisProcess().prepare();
    input.emplace(MessageLoader::open(exporting.file));
  } catch (...) {
    printCurrentProblem(exporting.file);
    return exitFailure;
  }
  // The message's own pictures are drawn, and the codecs come from the file system.
  ImageCodec::loadCodecs();
  const auto application = guiApplication();
  // Reads fontconfig's configuration and caches now.
  (void)QFontDatabase::families();
  const std::string locale = locale::current();
  const BodyViewPreference bodyViews(UserSettings(std::string(BodyViewPreference::applicationDomain)),
                                     std::make_shared<LiveManagedPreferences>(),
                                     {BodyView::original, BodyView::formatted, BodyView::plainText});
  const BodyView opening = bodyViews.opening();

  std::optional<MessageLoader::Parsed> parsed;
  const int status = ConfinedProcess::run(
      [&] {
        try {
          ParseBudget::reportCrashesAsStopped(exporting.file);
          parsed = MessageLoader::parse(*input, exporting.file, Engines::ofThisProcess().engine(),
                                        MessageLoader::Limit::none());
          return exitSuccess;
        } catch (...) {
          printCurrentProblem(exporting.file);
          return exitFailure;
        }
      },
      fontPlaces(), Sandbox::Program::printout);
  if (status != exitSuccess) return status;

  // Laid out and printed where Qt's application lives, the process confined as it stays.
  MessagePrintDocument::Options options;
  options.locale = locale;
  const std::string fileName = std::filesystem::path(exporting.file).filename().string();
  MessagePrintDocument document(LoadedMessage{std::move(parsed->message), std::nullopt}, fileName, opening, options);
  const ExportPaper paper = ExportPaper::for_(locale);
  // The message is analysed while its body is made, which needs none of the analysis.
  auto analysing = std::async(
      std::launch::async, [&] { return MessageLoader::analyze(document.message(), *parsed, AnalysisLimits::full); });
  const QSizeF column = PrintPagesView::mainTextColumn(paper.size());
  document.renderBody(column.width(), column.height());
  try {
    document.loaded.analysis = analysing.get();
  } catch (...) {
    printCurrentProblem(exporting.file);
    return exitFailure;
  }
  const PrintPagesView pages(std::move(document), paper, exporting.appendix, MailboxLimits::standard().exportPages);
  try {
    const int count = MessageExport::writePDF(pages, paper, pdf);
    if (::write(report, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) return exitFailure;
    // The PDF is written and said: the process ends without taking its thousand laid-out
    // pages and the message apart piece by piece, which the parent would wait for.
    ConfinedProcess::end(exitSuccess);
  } catch (const MessageExport::Failure& failure) {
    printUserMessage(ExportWords::saveFailed(exporting.output + "\n" + failure.description));
    return exitFailure;
  }
}

// How long the child may take to end once it said how many pages it wrote, or closed its
// report: it has nothing left to do but end.
constexpr auto endingDeadline = std::chrono::seconds(5);

// Waits for the child to end, and ends it once the deadline passes; its wait status.
int reap(pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + endingDeadline;
  int waited = 0;
  for (;;) {
    const pid_t done = ::waitpid(child, &waited, WNOHANG);
    if (done == child) return waited;
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(child, SIGKILL);
      while (::waitpid(child, &waited, 0) < 0 && errno == EINTR) {
      }
      return waited;
    }
    ::usleep(10000);
  }
}

// Whether the pending file is what an honest printout leaves: a PDF of at least one page and
// no more than the cap, as the child says. The child is a reader a file may have taken over.
bool isPrintout(const MessageExport::PendingPDF& pdf, int count) {
  if (count < 1 || count > MailboxLimits::standard().exportPages) return false;
  char head[5];
  return ::pread(pdf.fd(), head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
         std::memcmp(head, "%PDF-", sizeof head) == 0;
}

}  // namespace

// The printout is made in a child that confines itself, so nothing of the message is read in
// this process: it only gives the finished file its name, which takes the folder the child
// can no longer reach, and says how many pages it holds.
int runExport(const Arguments& arguments) {
  const ExportRequest exporting = request(arguments);
  if (auto kind = SourceKind::of(exporting.file); kind && kind->kind != SourceKind::Case::message) {
    std::cerr << "letterwise: export takes one message file, not a mailbox or a folder.\n";
    return exitUsage;
  }
  ParseBudget::apply();
  // A file that cannot be made is said after the message has loaded, as the writing fails.
  MessageExport::PendingPDF pdf(exporting.output);
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) throw PlatformError::posix(errno);
  // The child is no part of the command's output: it says why it failed through a pipe.
  ChildOutput output;
  std::cout.flush();
  std::cerr.flush();
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) throw PlatformError::posix(errno);
  if (child == 0) {
    // Ends with the command, whatever it is doing then.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent || !output.placeInChild()) ::_exit(exitFailure);
    ::close(report[0]);
    const int status = printConfined(exporting, pdf, report[1]);
    std::cerr.flush();
    std::fflush(nullptr);
    ::_exit(status);
  }
  ::close(report[1]);
  output.relay();
  int count = 0;
  ssize_t got = 0;
  do got = ::read(report[0], &count, sizeof count);
  while (got < 0 && errno == EINTR);
  const bool reported = got == static_cast<ssize_t>(sizeof count);
  ::close(report[0]);
  const int waited = reap(child);
  // Every line it wrote is out before this process says anything more.
  output.finish();
  // A child ended by a signal had no word of why: a reader taken over and made to crash where
  // no handler catches it, or the kernel ending the process for the memory it took.
  if (WIFSIGNALED(waited)) {
    printUserMessage(UserMessage::forCommandLine(
        MessageProblem(MessageProblem::Kind::stopped, std::filesystem::path(exporting.file).filename().string() +
                                                          ": the process making its printout ended by signal " +
                                                          std::to_string(WTERMSIG(waited)))));
    return exitFailure;
  }
  // Otherwise the child said why it failed, or its crash handler did.
  if (!reported || !WIFEXITED(waited) || WEXITSTATUS(waited) != exitSuccess) return exitFailure;
  if (!isPrintout(pdf, count)) {
    printUserMessage(UserMessage::forCommandLine(MessageProblem(
        MessageProblem::Kind::internalError, std::filesystem::path(exporting.file).filename().string() +
                                                 ": the process making its printout sent something other than a PDF "
                                                 "of 1 to " +
                                                 std::to_string(MailboxLimits::standard().exportPages) + " pages")));
    return exitFailure;
  }
  try {
    pdf.commit();
  } catch (const MessageExport::Failure& failure) {
    printUserMessage(ExportWords::saveFailed(exporting.output + "\n" + failure.description));
    return exitFailure;
  }
  std::cout << exporting.output << ": " << count << (count == 1 ? " page" : " pages") << "\n";
  return exitSuccess;
}

}  // namespace letterwise::app

// What letterwise finds when it loads this module for its export command.
extern "C" __attribute__((visibility("default"))) int letterwiseRunExport(const letterwise::app::Arguments* arguments) {
  return letterwise::app::runExport(*arguments);
}
