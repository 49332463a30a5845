#include <QGuiApplication>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "Commands.hpp"
#include "LetterwiseKit/Analysis/AnalysisLimits.hpp"
#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Export/ExportWords.hpp"
#include "LetterwiseKit/Export/MessageExport.hpp"
#include "LetterwiseKit/Loading/MessageLoader.hpp"
#include "LetterwiseKit/Loading/ParseBudget.hpp"
#include "LetterwiseKit/Mailbox/MailboxLimits.hpp"
#include "LetterwiseKit/Mailbox/SourceKind.hpp"
#include "LetterwiseKit/Platform/Locale.hpp"
#include "LetterwiseKit/Platform/ManagedSettings.hpp"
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

// Text layout needs Qt's fonts, not a screen: Qt's offscreen display unless one is chosen.
std::unique_ptr<QGuiApplication> guiApplication() {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "letterwise";
  static char* argv[] = {name, nullptr};
  return std::make_unique<QGuiApplication>(argc, argv);
}

void printUserMessage(const UserMessage& message) {
  std::cerr << message.summary() << "\n";
  if (!message.details.empty()) std::cerr << message.details << "\n";
}

}  // namespace

int runExport(const Arguments& arguments) {
  const ExportRequest exporting = request(arguments);
  if (auto kind = SourceKind::of(exporting.file); kind && kind->kind != SourceKind::Case::message) {
    std::cerr << "letterwise: export takes one message file, not a mailbox or a folder.\n";
    return exitUsage;
  }
  std::optional<LoadedMessage> loaded;
  try {
    ParseBudget::apply();
    ParseBudget::reportCrashesAsStopped(exporting.file);
    loaded = MessageLoader::load(exporting.file, Engines::ofThisProcess().engine(), MessageLoader::Limit::none(),
                                 AnalysisLimits::full);
  } catch (...) {
    printUserMessage(
        UserMessage::forCommandLine(MessageProblem::fromCurrentException(std::filesystem::path(exporting.file))));
    return exitFailure;
  }

  const auto application = guiApplication();
  const std::string locale = locale::current();
  const BodyViewPreference bodyViews(UserSettings(std::string(BodyViewPreference::applicationDomain)),
                                     std::make_shared<LiveManagedPreferences>(),
                                     {BodyView::original, BodyView::formatted, BodyView::plainText});
  MessagePrintDocument::Options options;
  options.locale = locale;
  const std::string fileName = std::filesystem::path(exporting.file).filename().string();
  MessagePrintDocument document(std::move(*loaded), fileName, bodyViews.opening(), options);
  const ExportPaper paper = ExportPaper::for_(locale);
  const PrintPagesView pages(std::move(document), paper, exporting.appendix, MailboxLimits::standard().exportPages);
  try {
    const int count = MessageExport::writePDF(pages, paper, exporting.output);
    std::cout << exporting.output << ": " << count << (count == 1 ? " page" : " pages") << "\n";
    return exitSuccess;
  } catch (const MessageExport::Failure& failure) {
    printUserMessage(ExportWords::saveFailed(exporting.output + "\n" + failure.description));
    return exitFailure;
  }
}

}  // namespace letterwise::app

// What letterwise finds when it loads this module for its export command.
extern "C" __attribute__((visibility("default"))) int letterwiseRunExport(const letterwise::app::Arguments* arguments) {
  return letterwise::app::runExport(*arguments);
}
