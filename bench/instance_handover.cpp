// 10,000 message files handed to a running instance at once, as a file manager's "Open with"
// on a folder's files sends them: a second launch's channel sends the paths, and the running
// instance's window adds them, lists them and has every row summarised by the parse service
// (a host in this process, on the native engine). Reports the wall time from the hand-over to
// the last row listed, and the longest the window's main thread went without answering.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "InstanceChannel.hpp"
#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Mailbox/MailboxModel.hpp"
#include "LetterwiseKit/MailboxUI/MailboxWindowController.hpp"
#include "LetterwiseKit/ParseService/InProcessParseTransport.hpp"
#include "LetterwiseKit/ParseService/ParseClient.hpp"
#include "LetterwiseKit/Platform/QtMainQueue.hpp"
#include "Support/OffscreenApplication.hpp"
#include "Support/TempDir.hpp"

namespace {

using namespace letterwise;
namespace fs = std::filesystem;

constexpr int pathCount = 10'000;

std::vector<fs::path> messageFiles(const test::TempDir& folder) {
  std::vector<fs::path> paths;
  const fs::path mail = folder.folder("mail");
  for (int i = 0; i < pathCount; ++i) {
    paths.push_back(mail / ("message" + std::to_string(i) + ".eml"));
    std::ofstream(paths.back()) << "From: Sender " << i << " <s" << i << "@example.com>\r\nSubject: Message " << i
                                << "\r\nDate: Mon, 15 Jan 2024 10:00:00 +0000\r\n\r\nBody " << i << "\r\n";
  }
  return paths;
}

void BM_TenThousandPathsHandedToARunningInstance(benchmark::State& state) {
  test::ensureOffscreenApplication<QApplication>();
  test::TempDir folder;
  const std::vector<fs::path> paths = messageFiles(folder);
  for (auto _ : state) {
    QtMainQueue main;
    auto host = std::make_shared<ParseServiceHost>(ProcessWatchdog::thatNeverExits(), MailboxLimits::standard(),
                                                   nullptr, [] { return Engines::make("native"); });
    ParseClient client(std::make_unique<InProcessParseTransport>(host), ParseClient::Timing::standard(), main);
    auto model = MailboxModel::make(client, main, MailboxLimits::standard());
    MailboxWindowController window(model, InspectorSections{});
    InstanceChannel running(folder.path() / "runtime");
    if (running.start({}) != InstanceChannel::Start::listening) {
      state.SkipWithError("the running instance could not listen");
      return;
    }
    running.onPaths = [&window](std::vector<fs::path> handed) { window.open(handed, false, false); };

    bool listed = false;
    model->onIdle = [&] { listed = model->rows().size() == paths.size() && !model->isListing(); };
    // The longest the main thread went without turning, sampled every 10 ms.
    QElapsedTimer sinceTick;
    qint64 longestStall = 0;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&] { longestStall = std::max(longestStall, sinceTick.restart()); });

    const auto start = std::chrono::steady_clock::now();
    std::thread launch([&folder, &paths] {
      InstanceChannel second(folder.path() / "runtime");
      second.start(paths);
    });
    sinceTick.start();
    ticks.start(10);
    QElapsedTimer limit;
    limit.start();
    while (!listed && limit.elapsed() < 120'000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ticks.stop();
    launch.join();
    if (!listed) state.SetLabel("not every path was listed within 120 s");
    state.SetIterationTime(seconds);
    state.counters["rows"] = static_cast<double>(model->rows().size());
    state.counters["longestStall_ms"] = static_cast<double>(longestStall);
    model->onIdle = nullptr;
  }
}
BENCHMARK(BM_TenThousandPathsHandedToARunningInstance)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
