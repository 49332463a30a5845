#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>

#include "Commands.hpp"
#include "LetterwiseKit/Analysis/AnalysisLimits.hpp"
#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Inspector/InspectorPrintout.hpp"
#include "LetterwiseKit/Loading/MessageLoader.hpp"
#include "LetterwiseKit/Loading/ParseBudget.hpp"
#include "LetterwiseKit/Confinement/ConfinedProcess.hpp"
#include "LetterwiseKit/Platform/ImageCodec.hpp"
#include "LetterwiseKit/Render/MessageRenderer.hpp"
#include "LetterwiseKit/Render/TerminalText.hpp"

namespace letterwise::app {
namespace {

struct ShowRequest {
  std::string file;
  BodyView view = BodyView::formatted;
  bool inspector = false;
};

BodyView bodyView(const std::string& word) {
  if (word == "original") return BodyView::original;
  if (word == "formatted") return BodyView::formatted;
  if (word == "plain") return BodyView::plainText;
  throw UsageError{"--body takes original, formatted or plain."};
}

ShowRequest request(const Arguments& arguments) {
  ShowRequest request;
  std::optional<std::string> file;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--body") {
      if (++i == arguments.size()) throw UsageError{"--body takes original, formatted or plain."};
      request.view = bodyView(arguments[i]);
    } else if (argument == "--inspector") {
      request.inspector = true;
    } else if (!file) {
      file = argument;
    } else {
      throw UsageError{"show takes one file."};
    }
  }
  if (!file) throw UsageError{"show takes one file."};
  request.file = *file;
  return request;
}

}  // namespace

int runShow(const Arguments& arguments) {
  const ShowRequest show = request(arguments);
  // Within the memory budget of every parse of a file from someone else, as parse and load.
  ParseBudget::apply();
  Engines::ofThisProcess().prepare();
  // The message's own pictures are drawn, and the codecs come from the file system.
  ImageCodec::loadCodecs();
  const FileDescriptor input = MessageLoader::open(show.file);
  return ConfinedProcess::run([&] {
    ParseBudget::reportCrashesAsStopped(show.file);
    // Loaded as the preview loads: its byte limit, so a file too large to preview is refused
    // alike, and its analysis caps.
    const LoadedMessage loaded = MessageLoader::load(input, show.file, Engines::ofThisProcess().engine(),
                                                     MessageLoader::Limit::preview(), AnalysisLimits::preview);
    const MessageRenderer renderer;
    StyledText text = renderer.attributedString(loaded.message, show.view);
    // An engine that gives no evidence leaves nothing to inspect; the message alone is shown.
    if (show.inspector && loaded.analysis) {
      const AnalysisRenderer inspector(renderer.options.bodyFontSize, renderer.options.locale,
                                       renderer.options.timeZone);
      text.append(inspectorPrintout(inspector, *loaded.analysis, loaded.message));
    }
    const bool terminal = ::isatty(STDOUT_FILENO) == 1;
    std::optional<std::size_t> columns;
    winsize size{};
    if (terminal && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) columns = size.ws_col;
    std::cout << terminalText(text, terminal, columns);
    return exitSuccess;
  });
}

}  // namespace letterwise::app
