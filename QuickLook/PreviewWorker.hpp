#pragma once

// The previews' parses run in a child process, forked at start before the window or any
// display connection exists, which confines itself to the files on the command line before
// it reads any of them: a reader taken over by a file can reach neither the network, nor the
// user's other files, nor the display through which the window could be reached. The window's
// process sends it a path and gets the parse back, pictures already decoded and encoded again
// as PNG, attachments without their contents and only as many as the views list, the rest
// counted.

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "LetterwiseKit/Confinement/ChildOutput.hpp"
#include "LetterwiseKit/Confinement/FrameSocket.hpp"
#include "LetterwiseKit/Types/SupportedTypes.hpp"
#include "PreviewOutcome.hpp"
#include "PreviewViewController.hpp"

namespace letterwise {

class PreviewWorker {
 public:
  // Forks the worker, which parses with the engines `makeEngine` makes and reads only `files`
  // (a folder with what lies below it). Call while this process runs one thread. Throws
  // PlatformError when it cannot be made.
  static std::shared_ptr<PreviewWorker> start(const std::vector<std::filesystem::path>& files,
                                              PreviewProcess::EngineFactory makeEngine);

  // The parse of the file at `path`, made in the worker. None when the worker is gone (a
  // reader that crashed ends it after saying so on standard error).
  std::optional<PreviewParse> parse(const std::filesystem::path& path, QuickLookItem item);

  explicit PreviewWorker(FrameSocket channel, std::unique_ptr<ChildOutput> output = nullptr)
      : channel_(std::move(channel)), output_(std::move(output)) {}
  ~PreviewWorker() {
    // Its relay ends only with the worker, which may outlive this object.
    if (output_) output_->detach();
  }

 private:
  std::mutex asking_;
  FrameSocket channel_;                  // under asking_
  std::unique_ptr<ChildOutput> output_;  // relays the worker's standard error; under asking_
};

}  // namespace letterwise
