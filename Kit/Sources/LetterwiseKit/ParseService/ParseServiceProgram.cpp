#include "LetterwiseKit/ParseService/ParseServiceProgram.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <exception>
#include <new>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Loading/ParseBudget.hpp"
#include "LetterwiseKit/ParseService/ParseServiceLauncher.hpp"
#include "LetterwiseKit/ParseService/ParseServiceListener.hpp"
#include "LetterwiseKit/Confinement/ConfinedProcess.hpp"
#include "LetterwiseKit/Confinement/FrameSocket.hpp"
#include "LetterwiseKit/Platform/ICUModule.hpp"
#include "LetterwiseKit/Platform/ImageCodec.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"
#include "LetterwiseKit/Confinement/Sandbox.hpp"

namespace letterwise::ParseServiceProgram {

ParseServiceHost::MakeParser engineMaker(const std::optional<std::string>& engine) {
  // Read now, before the sandbox closes the file system; the engine is made at the first load.
  return Engines::prepare(engine);
}

void run(ParseServiceHost::MakeParser makeParser) {
  constexpr int control = ParseServiceLauncher::controlDescriptor;
  struct stat status {};
  if (::fstat(control, &status) != 0 || !S_ISSOCK(status.st_mode)) {
    std::fputs("letterwise-parser: the application starts this service; it does not run on its own\n", stderr);
    ::_exit(64);
  }
  // Only what the application sends is ours to read.
  ::close_range(control + 1, ~0U, 0);

  ParseBudget::apply();
  // Past the budget a parse ends the service as a crash would, never with a half answer.
  std::set_new_handler([] { ::_exit(1); });
  // Picture codecs load their plug-ins from the file system, which is closed from here on.
  ImageCodec::loadCodecs();
  // Dates are read in the user's time zone, which the system keeps in a file. ICU reads it
  // only when a date needs it, through a module loaded then: both stay readable.
  ::tzset();

  // JavaScriptCore stops the process when it finds no random source, and it opens one with
  // each new context.
  try {
    std::vector<std::filesystem::path> readable = ICUModule::files();
    readable.emplace_back("/dev/urandom");
    ConfinedProcess::leaveStandardInput();
    Sandbox::confine(readable, Sandbox::Program::parseService);
    ConfinedProcess::closeLog();
  } catch (const PlatformError& error) {
    std::fprintf(stderr, "letterwise-parser: %s\n", error.info.localizedDescription.c_str());
    ::_exit(71);
  }

  ParseServiceHost host(std::make_unique<ProcessWatchdog>(), MailboxLimits::standard(), nullptr, std::move(makeParser));
  const FrameSocket channel(control);
  // Set up: the application waits for this before it hands over a connection.
  try {
    channel.send({});
  } catch (const PlatformError&) {
    ::_exit(0);
  }
  ParseServiceListener::run(channel, host);
  // The application is gone. Ending now, without exit handlers, leaves a request that is still
  // running no chance to hold the process up.
  ::_exit(0);
}

}  // namespace letterwise::ParseServiceProgram
