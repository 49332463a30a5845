#include "LetterwiseKit/Platform/InfoPlist.hpp"

#include <expat.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "LetterwiseKit/Platform/FileReader.hpp"
#include "LetterwiseKit/Platform/InstallLayout.hpp"

namespace letterwise {
namespace {

// Our property lists hold a handful of keys; a file with more is not one of ours.
constexpr int maxEntries = 10'000;

// Reads the <dict> that is the first element inside <plist>, keeping the string values and the
// names of the other keys, and stops at its end: what follows it is never looked at.
class DictionaryReader {
 public:
  explicit DictionaryReader(XML_Parser parser) : parser_(parser) {}

  // The parser may still report what it had read when it was told to stop; that is ignored.
  void start(std::string_view name) {
    if (stopped_) return;
    ++depth_;
    if (capturing_) return fail();  // a <key> or <string> holds text only
    if (depth_ == 1) {
      if (name != "plist") fail();
    } else if (depth_ == 2) {
      if (name != "dict") fail();
    } else if (depth_ == 3) {
      startEntry(name);
    }
  }

  void end() {
    if (stopped_) return;
    if (depth_ == 3 && capturing_) endEntry();
    if (depth_ == 2) return stop(true);
    --depth_;
  }

  void text(std::string_view text) {
    if (!stopped_ && capturing_) text_ += text;
  }

  bool complete() const { return complete_; }
  InfoPlist plist() { return InfoPlist(std::move(strings_), std::move(others_)); }

 private:
  void startEntry(std::string_view name) {
    if (++entries_ > maxEntries) return stop(true);
    if (name == "key" || (key_ && name == "string")) {
      capturing_ = name == "key" ? Capture::key : Capture::string;
      text_.clear();
      return;
    }
    if (key_) {
      strings_.erase(*key_);
      others_.insert(*key_);
    }
    key_.reset();
  }

  void endEntry() {
    if (capturing_ == Capture::key) {
      key_ = std::move(text_);
    } else {
      others_.erase(*key_);
      strings_[*key_] = std::move(text_);
      key_.reset();
    }
    capturing_ = Capture::none;
  }

  void fail() { stop(false); }

  void stop(bool complete) {
    complete_ = complete;
    stopped_ = true;
    XML_StopParser(parser_, XML_FALSE);
  }

  enum Capture { none, key, string };
  XML_Parser parser_;
  int depth_ = 0;
  int entries_ = 0;
  Capture capturing_ = Capture::none;
  bool stopped_ = false;
  bool complete_ = false;
  std::string text_;
  std::optional<std::string> key_;
  InfoPlist::Strings strings_;
  InfoPlist::Keys others_;
};

}  // namespace

InfoPlist InfoPlist::parse(std::string_view text) {
  const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr), XML_ParserFree);
  if (!parser) return {};
  DictionaryReader reader(parser.get());
  XML_SetUserData(parser.get(), &reader);
  XML_SetElementHandler(
      parser.get(),
      [](void* data, const XML_Char* name, const XML_Char**) { static_cast<DictionaryReader*>(data)->start(name); },
      [](void* data, const XML_Char*) { static_cast<DictionaryReader*>(data)->end(); });
  XML_SetCharacterDataHandler(parser.get(), [](void* data, const XML_Char* chars, int length) {
    static_cast<DictionaryReader*>(data)->text(std::string_view(chars, static_cast<std::size_t>(length)));
  });
  // Whole files only: a property list larger than an int is not one of ours.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
  XML_Parse(parser.get(), text.data(), static_cast<int>(text.size()), XML_TRUE);
  if (!reader.complete()) return {};
  return reader.plist();
}

InfoPlist InfoPlist::read(const std::filesystem::path& path) {
  try {
    Bytes bytes = readWholeFile(path);
    return parse(asChars(bytes));
  } catch (const std::exception&) {
    return {};
  }
}

const InfoPlist& InfoPlist::main() {
  static const InfoPlist plist = [] {
    auto folder = InstallLayout::programFolder(runningExecutable());
    if (folder.empty()) return InfoPlist{};
    return read(folder / "Info.plist");
  }();
  return plist;
}

std::optional<std::string> InfoPlist::string(std::string_view key) const {
  auto found = strings_.find(key);
  if (found == strings_.end()) return std::nullopt;
  return found->second;
}

bool InfoPlist::contains(std::string_view key) const {
  return strings_.find(key) != strings_.end() || otherKeys_.find(key) != otherKeys_.end();
}

}  // namespace letterwise
