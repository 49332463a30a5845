#include "LetterwiseKit/Platform/InfoPlist.hpp"

#include <QByteArray>
#include <QXmlStreamReader>

#include "LetterwiseKit/Platform/FileReader.hpp"
#include "LetterwiseKit/Platform/InstallLayout.hpp"

namespace letterwise {
namespace {

// Our property lists hold a handful of keys; a file with more is not one of ours.
constexpr int maxEntries = 10'000;

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// Reads the entries of the <dict> the reader stands on, keeping the string values and the
// names of the other keys.
InfoPlist readDictionary(QXmlStreamReader& xml) {
  InfoPlist::Strings strings;
  InfoPlist::Keys others;
  std::optional<std::string> key;
  for (int entries = 0; entries < maxEntries && xml.readNextStartElement(); ++entries) {
    if (xml.name() == u"key") {
      key = utf8(xml.readElementText());
    } else if (key && xml.name() == u"string") {
      others.erase(*key);
      strings[*key] = utf8(xml.readElementText());
      key.reset();
    } else {
      if (key) {
        strings.erase(*key);
        others.insert(*key);
      }
      key.reset();
      xml.skipCurrentElement();
    }
  }
  return InfoPlist(std::move(strings), std::move(others));
}

}  // namespace

InfoPlist InfoPlist::parse(std::string_view text) {
  QXmlStreamReader xml(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  if (!xml.readNextStartElement() || xml.name() != u"plist") return {};
  if (!xml.readNextStartElement() || xml.name() != u"dict") return {};
  auto plist = readDictionary(xml);
  if (xml.hasError()) return {};
  return plist;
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
