#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "Commands.hpp"
#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Json/JsonStream.hpp"
#include "LetterwiseKit/Loading/ParseBudget.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Confinement/ConfinedProcess.hpp"
#include "LetterwiseKit/Platform/FileReader.hpp"
#include "LetterwiseKit/Platform/PlatformError.hpp"
#include "LetterwiseKit/Confinement/MappedFile.hpp"

namespace letterwise::app {

int runParse(const Arguments& arguments) {
  std::optional<std::string> engineName;
  std::optional<std::string> file;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (arguments[i] == "--engine") {
      if (i + 1 >= arguments.size()) throw UsageError{"--engine needs a name: jsc or native."};
      engineName = arguments[++i];
    } else if (!file) {
      file = arguments[i];
    } else {
      throw UsageError{"parse takes one file."};
    }
  }
  if (!file) throw UsageError{"parse takes one file."};
  std::filesystem::path path = *file;
  // A file from someone else is parsed within the memory budget, and a reader that runs out
  // of it ends with a sentence instead of a crash.
  ParseBudget::apply();
  // An engine named on the command line is made for this run; otherwise the one the
  // program's Info.plist names, kept as every process keeps its engine.
  Engines::Maker makeNamed;
  if (engineName)
    makeNamed = Engines::prepare(engineName);
  else
    Engines::ofThisProcess().prepare();
  const FileDescriptor input = openRegularFile(path);
  return ConfinedProcess::run([&] {
    ParseBudget::reportCrashesAsStopped(path);
    std::string filename = path.filename().string();
    std::unique_ptr<MessageParsing> named;
    if (makeNamed) named = makeNamed();
    MessageParsing& engine = named ? *named : Engines::ofThisProcess().engine();
    // The file is not read again: its memory goes back as it is read, or at the latest before
    // the JSON is made. Mapped, its pages are the ones the system holds already, where a
    // buffer would cost a zeroed page and a copy for each.
    ParsedMessage message = [&] {
      // The engine may read the bytes again from the file, a small buffer at a time: on a
      // virtual machine each mapped page costs more than copying it.
      const MessageParsing::ReadFileAt readAt = [&](std::uint64_t offset, std::span<std::uint8_t> into) {
        for (;;) {
          const ssize_t got = ::pread(input.get(), into.data(), into.size(), static_cast<off_t>(offset));
          if (got >= 0) return static_cast<std::size_t>(got);
          if (errno != EINTR) throw PlatformError::posix(errno);
        }
      };
      if (std::optional<MappedFile> mapped = MappedFile::map(input))
        return engine.parseMappedFile(mapped->bytes(), readAt, filename, detectMailFormat(mapped->bytes(), filename));
      Bytes data = readWholeFile(input, path, nullptr);
      const MailFormat format = detectMailFormat(data, filename);
      return engine.parseDiscarding(std::move(data), filename, format);
    }();
    json::writeText(std::cout, message);
    std::cout << "\n";
    return exitSuccess;
  });
}

}  // namespace letterwise::app
