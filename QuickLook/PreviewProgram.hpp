#pragma once

// letterwise-preview [--exit] [--screenshot FILE.png] [--log-stderr] FILE…: the files previewed
// one after the other in one window, by one controller, in one process.

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "PreviewViewController.hpp"

namespace letterwise {

struct PreviewArguments {
  bool exitAfterLast = false;
  std::optional<std::filesystem::path> screenshot;
  bool logToStandardError = false;
  std::vector<std::filesystem::path> files;

  friend bool operator==(const PreviewArguments&, const PreviewArguments&) = default;
};

inline constexpr const char* previewUsage =
    "usage: letterwise-preview [--exit] [--screenshot FILE.png] [--log-stderr] FILE…";

// The arguments after the program's name, or the sentence saying what is wrong with them.
std::variant<PreviewArguments, std::string> parsePreviewArguments(const std::vector<std::string>& arguments);

// The whole program. Its parses run in a confined process of their own (PreviewWorker), with
// the engine the Info.plist names or, in test builds, those `makeEngine` makes.
int runPreviewProgram(int argc, char** argv, PreviewProcess::EngineFactory makeEngine = {});

}  // namespace letterwise
