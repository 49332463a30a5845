#include <boost/json.hpp>

#include <iostream>
#include <string_view>

#include "Commands.hpp"
#include "LetterwiseKit/Engines/Engines.hpp"
#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Loading/ParseBudget.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/Platform/FileReader.hpp"

namespace letterwise::app {
namespace {

// The JSON written in pieces as it is serialized: a message's attachments make it as large as
// the file, and a second copy of it in one string only cost memory.
void writeJson(std::ostream& out, const boost::json::value& json) {
  boost::json::serializer serializer;
  serializer.reset(&json);
  char buffer[1 << 16];
  while (!serializer.done()) {
    std::string_view piece = serializer.read(buffer, sizeof buffer);
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  }
}

}  // namespace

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
  ParseBudget::reportCrashesAsStopped(path);
  Bytes data = readWholeFile(path);
  std::string filename = path.filename().string();
  MailFormat format = detectMailFormat(data, filename);
  // An engine named on the command line is made for this run; otherwise the one the
  // program's Info.plist names, kept as every process keeps its engine.
  std::unique_ptr<MessageParsing> named;
  if (engineName) named = Engines::make(engineName);
  MessageParsing& engine = named ? *named : Engines::ofThisProcess().engine();
  ParsedMessage message = engine.parse(data, filename, format);
  // The file is not read again: its memory goes back before the JSON is made.
  Bytes().swap(data);
  writeJson(std::cout, toJson(message));
  std::cout << "\n";
  return exitSuccess;
}

}  // namespace letterwise::app
