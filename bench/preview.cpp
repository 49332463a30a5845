// Speed of the preview of one message, as letterwise-preview shows it: samples/welcome.eml read,
// parsed, analysed and shown in the one-message view offscreen, with the engine already made
// (the process's first preview pays for that once; its own benchmark gives that cost).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Loading/ProcessMetrics.hpp"
#include "LetterwiseKit/Platform/MainQueue.hpp"
#include "PreviewViewController.hpp"
#include "Support/TestPaths.hpp"
#include "Support/OffscreenApplication.hpp"

namespace {

using namespace letterwise;

void ensureApplication() { test::ensureOffscreenApplication<QApplication>(); }

bool previewOnce(ManualMainQueue& main, PreviewViewController& controller, const std::filesystem::path& path) {
  bool answered = false;
  controller.preparePreviewOfFile(path, [&](const std::optional<MessageProblem>&) { answered = true; });
  return main.runUntil([&] { return answered; }, 60);
}

void BM_PreviewWelcomeWithTheEngineMade(benchmark::State& state) {
  ensureApplication();
  Logger::setSink([](const LogRecord&) {});
  ManualMainQueue main;
  PreviewProcess process{InfoPlist{}};
  PreviewViewController controller(main, process);
  controller.loadView();
  const auto welcome = test::sourceDir() / "samples" / "welcome.eml";
  // The engine is made here, once, as the process's first preview makes it.
  if (!previewOnce(main, controller, welcome)) state.SkipWithError("the first preview did not answer");
  const double before = static_cast<double>(ProcessMetrics::footprintBytes());
  for (auto _ : state) {
    if (!previewOnce(main, controller, welcome)) state.SkipWithError("a preview did not answer");
  }
  state.counters["footprint_before_MiB"] = before / 1048576.0;
  state.counters["footprint_after_MiB"] = static_cast<double>(ProcessMetrics::footprintBytes()) / 1048576.0;
  state.counters["footprint_peak_MiB"] = static_cast<double>(ProcessMetrics::peakFootprintBytes()) / 1048576.0;
  Logger::setSink({});
}
BENCHMARK(BM_PreviewWelcomeWithTheEngineMade)->Unit(benchmark::kMillisecond);

// What the first preview of a process adds: the script engine started and parsers.js run.
void BM_ScriptEngineStartup(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Engines::make("jsc"));
}
BENCHMARK(BM_ScriptEngineStartup)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
