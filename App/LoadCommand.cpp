#include <iostream>

#include "Commands.hpp"
#include "LetterwiseKit/Analysis/AnalysisLimits.hpp"
#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Json/JsonStream.hpp"
#include "LetterwiseKit/Loading/MessageLoader.hpp"
#include "LetterwiseKit/Loading/ParseBudget.hpp"
#include "LetterwiseKit/Confinement/ConfinedProcess.hpp"

namespace letterwise::app {

int runLoad(const Arguments& arguments) {
  const SwitchAndPath command = switchAndPath(arguments, "--preview", "load takes one file.");
  const bool preview = command.switched;
  const std::string& file = command.path;
  // A file from someone else is parsed within the memory budget, and a reader that runs out
  // of it ends with a sentence instead of a crash.
  ParseBudget::apply();
  Engines::ofThisProcess().prepare();
  const FileDescriptor input = MessageLoader::open(file);
  return ConfinedProcess::run([&] {
    ParseBudget::reportCrashesAsStopped(file);
    // --preview loads as the in-process preview does: its byte limit and its analysis caps.
    auto limit = preview ? MessageLoader::Limit::preview() : MessageLoader::Limit::none();
    const AnalysisLimits& analysis = preview ? AnalysisLimits::preview : AnalysisLimits::full;
    LoadedMessage loaded = MessageLoader::load(input, file, Engines::ofThisProcess().engine(), limit, analysis);
    // Written as the record is walked: a message's attachments make its JSON as large as the
    // file, and no copy of it is held.
    json::writeText(std::cout, loaded);
    std::cout << "\n";
    return exitSuccess;
  });
}

}  // namespace letterwise::app
