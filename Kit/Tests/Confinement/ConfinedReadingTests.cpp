// The confinement takes nothing a reader needs: every real message file and every fuzz seed
// loads, through both engines, to the same record in a confined process as in this one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <sstream>
#include <system_error>

#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Json/JsonStream.hpp"
#include "LetterwiseKit/Loading/MessageLoader.hpp"
#include "LetterwiseKit/Confinement/ConfinedProcess.hpp"
#include "LetterwiseKit/Platform/FileDescriptor.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

namespace fs = std::filesystem;

// The corpus and the fuzz seeds, and the folders that hold them.
struct Sweep {
  std::vector<fs::path> files;
  std::vector<fs::path> folders;
};

Sweep sweep() {
  Sweep found;
  if (auto corpus = test::corpusDir()) {
    found.files = test::corpusFiles();
    found.folders.push_back(*corpus);
  }
  const fs::path seeds = test::sourceDir() / "fuzz" / "seeds";
  for (const auto& entry : fs::recursive_directory_iterator(seeds))
    if (entry.is_regular_file()) found.files.push_back(entry.path());
  found.folders.push_back(seeds);
  return found;
}

// The loaded message as `letterwise load` writes it, or the problem that stopped it.
std::string loadedText(const fs::path& path, MessageParsing& engine) {
  std::ostringstream text;
  try {
    json::writeText(text, MessageLoader::load(path, engine, MessageLoader::Limit::none(), AnalysisLimits::full));
  } catch (...) {
    const MessageProblem problem = MessageProblem::fromCurrentException(path);
    text << "problem " << static_cast<int>(problem.kind) << ": " << problem.detail;
  }
  return text.str();
}

bool writeAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t wrote = ::write(fd, bytes, size);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    bytes += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

// What a child confined as the programs confine themselves loads of each file, in order; the
// child is forked before this process makes an engine, so it inherits no engine's threads.
std::vector<std::string> loadedConfined(const Sweep& files, const std::string& engineName) {
  int channel[2];
  if (::pipe2(channel, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category());
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    int status = 1;
    try {
      const Engines::Maker make = Engines::prepare(engineName);
      status = ConfinedProcess::run(
          [&] {
            auto engine = make();
            for (const auto& path : files.files) {
              const std::string text = loadedText(path, *engine);
              const std::uint64_t size = text.size();
              if (!writeAll(channel[1], &size, sizeof size) || !writeAll(channel[1], text.data(), text.size()))
                return 1;
            }
            return 0;
          },
          files.folders);
    } catch (...) {
      status = 2;
    }
    ConfinedProcess::end(status);
  }
  ::close(channel[1]);
  const FileDescriptor reading(channel[0]);
  std::vector<std::string> texts;
  std::uint64_t size = 0;
  while (::read(reading.get(), &size, sizeof size) == static_cast<ssize_t>(sizeof size)) {
    std::string text(size, '\0');
    std::size_t got = 0;
    while (got < size) {
      const ssize_t read = ::read(reading.get(), text.data() + got, size - got);
      if (read <= 0) break;
      got += static_cast<std::size_t>(read);
    }
    texts.push_back(std::move(text));
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << engineName << ": the confined child ended with " << status;
  return texts;
}

TEST(ConfinedReadingTests, EveryFileLoadsConfinedAsItDoesUnconfined) {
  const Sweep files = sweep();
  for (const std::string& engineName : {std::string("native"), std::string("jsc")}) {
    const std::vector<std::string> confined = loadedConfined(files, engineName);
    ASSERT_EQ(confined.size(), files.files.size()) << engineName;
    auto engine = Engines::make(engineName);
    int differing = 0;
    for (std::size_t i = 0; i < files.files.size(); ++i) {
      const std::string unconfined = loadedText(files.files[i], *engine);
      if (confined[i] != unconfined && ++differing <= 5) {
        ADD_FAILURE() << engineName << ": " << files.files[i] << " loads otherwise confined\n"
                      << confined[i].substr(0, 2000) << "\n---- unconfined:\n"
                      << unconfined.substr(0, 2000);
      }
    }
    EXPECT_EQ(differing, 0) << engineName;
  }
}

}  // namespace
}  // namespace letterwise
