#include "PreviewWorker.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Loading/ParseBudget.hpp"
#include "LetterwiseKit/Loading/ProcessMetrics.hpp"
#include "LetterwiseKit/ParseService/ParseServiceCore.hpp"
#include "LetterwiseKit/ParseService/WindowCopy.hpp"
#include "LetterwiseKit/Confinement/ChildOutput.hpp"
#include "LetterwiseKit/Confinement/ConfinedProcess.hpp"
#include "LetterwiseKit/Platform/ImageCodec.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"

namespace letterwise {
namespace {

// A request is the item's kind in one byte, then the path; the answer is the parse's JSON.
Bytes requestOf(const std::filesystem::path& path, QuickLookItem item) {
  Bytes request{static_cast<std::uint8_t>(item == QuickLookItem::mailbox ? 1 : 0)};
  const std::string text = path.string();
  request.insert(request.end(), text.begin(), text.end());
  return request;
}

void keepForDisplay(PreviewOutcome& outcome) {
  // The one message is drawn: its HTML body goes as reduced here.
  if (auto* message = std::get_if<PreviewOutcome::Message>(&outcome.value))
    WindowCopy::keepForPreview(message->loaded, true);
  if (auto* mailbox = std::get_if<PreviewOutcome::Mailbox>(&outcome.value)) {
    mailbox->preview.first.reset();
    if (auto* first = std::get_if<LoadedMessage>(&mailbox->first)) WindowCopy::keepForPreview(*first, false);
  }
}

int serveConfined(const FrameSocket& channel, InfoPlist plist, const PreviewProcess::EngineFactory& makeEngine) {
  PreviewProcess process(std::move(plist), makeEngine);
  for (;;) {
    std::optional<FrameSocket::Frame> request;
    try {
      request = channel.receive();
    } catch (const PlatformError&) {
    }
    // The window's process is gone, or asks nothing this process knows.
    if (!request || request->payload.empty()) return 0;
    for (int fd : request->descriptors) ::close(fd);
    const QuickLookItem item = request->payload.front() == 1 ? QuickLookItem::mailbox : QuickLookItem::message;
    const std::filesystem::path path(std::string(request->payload.begin() + 1, request->payload.end()));
    ParseBudget::reportCrashesAsStopped(path);
    PreviewParse parse = process.parse(path, item);
    keepForDisplay(parse.outcome);
    const std::string answer = encodePreviewParse(parse);
    try {
      // Sent as it is: a copy would be as large as the record again.
      channel.send(ByteView(reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size()));
    } catch (const PlatformError&) {
      return 0;
    }
  }
}

[[noreturn]] void serve(FrameSocket channel, pid_t parent, ChildOutput& output,
                        const std::vector<std::filesystem::path>& files, PreviewProcess::EngineFactory makeEngine) {
  // Ends with the window's process, even in the middle of a parse that never ends.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(0);
  // Not the window's output: nothing on 0 and 1, and what it says relayed by the window.
  if (!output.placeInChild()) ::_exit(1);
  int status = 1;
  try {
    ProcessMetrics::keepStatusOpen();
    // Pictures are decoded and encoded again here, and the codecs come from the file system.
    ImageCodec::loadCodecs();
    InfoPlist plist = InfoPlist::main();
    if (!makeEngine) {
      // The engine the Info.plist names, read now from the file system it is about to lose.
      auto prepared = std::make_shared<Engines::Maker>(Engines::prepare(plist.string("LWEngine")));
      makeEngine = [prepared](const std::optional<std::string>&) { return (*prepared)(); };
    }
    status = ConfinedProcess::run([&] { return serveConfined(channel, std::move(plist), makeEngine); }, files,
                                  Sandbox::Program::preview);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "letterwise-preview: the parsing process could not start: %s\n", error.what());
  }
  std::fflush(nullptr);
  ::_exit(status);
}

}  // namespace

std::shared_ptr<PreviewWorker> PreviewWorker::start(const std::vector<std::filesystem::path>& files,
                                                    PreviewProcess::EngineFactory makeEngine) {
  auto [ours, theirs] = FrameSocket::pair();
  auto output = std::make_unique<ChildOutput>();
  const pid_t parent = ::getpid();
  std::fflush(nullptr);
  const pid_t worker = ::fork();
  if (worker < 0) throw PlatformError::posix(errno);
  if (worker == 0) {
    ::close(ours.release());
    serve(std::move(theirs), parent, *output, files, std::move(makeEngine));
  }
  output->relay();
  return std::make_shared<PreviewWorker>(std::move(ours), std::move(output));
}

std::optional<PreviewParse> PreviewWorker::parse(const std::filesystem::path& path, QuickLookItem item) {
  std::lock_guard lock(asking_);
  std::optional<FrameSocket::Frame> answer;
  try {
    channel_.send(requestOf(path, item));
  } catch (const PlatformError&) {
    return std::nullopt;
  }
  try {
    answer = channel_.receive(maxPreviewAnswerBytes);
  } catch (const PlatformError&) {
    // A frame too long or malformed: what follows it cannot be told from the rest of it, so
    // the worker is let go (it ends when its channel does) and this answer fails alone.
    channel_.shutdown();
    return readPreviewParse({});
  }
  if (!answer) {
    // The worker is gone: what it said on its way out is written before this process ends.
    if (output_) output_->finish();
    return std::nullopt;
  }
  for (int fd : answer->descriptors) ::close(fd);
  return readPreviewParse(
      std::string_view(reinterpret_cast<const char*>(answer->payload.data()), answer->payload.size()));
}

}  // namespace letterwise
