#include "LetterwiseKit/About/Acknowledgements.hpp"

#include "LetterwiseKit/Platform/FileReader.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise::Acknowledgements {
namespace {

struct TooLarge {};

}  // namespace

std::optional<std::filesystem::path> url(const ProgramBundle& bundle) {
  return bundle.resource(resourceName, resourceExtension);
}

std::string missingSentence() {
  return "The third-party notices are missing from this copy of Letterwise (" + std::string(resourceName) + "." +
         std::string(resourceExtension) + ").";
}

std::string text(const ProgramBundle& bundle) {
  auto file = url(bundle);
  if (!file) return missingSentence();
  try {
    Bytes bytes = readWholeFile(*file, [](ByteView, std::int64_t size) -> std::optional<std::int64_t> {
      if (size > maxBytes) throw TooLarge{};
      return maxBytes;
    });
    if (static_cast<std::int64_t>(bytes.size()) > maxBytes) return missingSentence();
    std::string contents(bytes.begin(), bytes.end());
    if (validUtf8(std::string_view(contents)) != contents) return missingSentence();
    return contents;
  } catch (...) {
    return missingSentence();
  }
}

}  // namespace letterwise::Acknowledgements
