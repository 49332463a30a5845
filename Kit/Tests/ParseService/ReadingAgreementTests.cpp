// One truth about every file: the two engines decide alike whether it opens, and read the
// same subject, date, attachment names and warnings from it; its list row says what its load
// says. Swept over the shared corpus, as a window lists it, and over the fuzz seeds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>

#include "LetterwiseKit/Engines/Script/JSCMessageParser.hpp"
#include "LetterwiseKit/Engines/NativeMessageParser.hpp"
#include "LetterwiseKit/Mailbox/MboxScanner.hpp"
#include "LetterwiseKit/Mailbox/SourceBuilder.hpp"
#include "LetterwiseKit/Model/MailFormat.hpp"
#include "LetterwiseKit/ParseService/ParseServiceCore.hpp"
#include "LetterwiseKit/ParseService/SpanReader.hpp"
#include "LetterwiseKit/Platform/FileReader.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"
#include "Support/MsgBuilder.hpp"
#include "Support/TempDir.hpp"
#include "Support/TestPaths.hpp"

namespace letterwise {
namespace {

JSCMessageParser& scriptEngine() {
  static JSCMessageParser parser;
  return parser;
}

// One engine's reading of a message, as comparable text; `failure` set when it refused.
struct Reading {
  std::optional<std::string> failure;
  std::string subject;
  std::string date;
  std::string from;
  std::string attachmentNames;
  std::string warnings;
};

std::string dateText(const std::optional<Date>& date, MailFormat format) {
  if (!date) return "none";
  // Outlook times reach the script engine as text of whole seconds.
  double ms = date->milliseconds();
  if (isCompoundFile(format)) ms = std::floor(ms / 1000) * 1000;
  return std::to_string(static_cast<long long>(ms));
}

Reading readingOf(const ParsedMessage& message, MailFormat format) {
  Reading reading;
  reading.subject = message.subject.empty() ? "(no subject)" : message.subject;
  reading.date = dateText(message.date, format);
  reading.from = message.from ? message.from->email : "none";
  for (const auto& name : message.attachmentNames) reading.attachmentNames += name + "|";
  for (const auto& warning : message.warnings) reading.warnings += warning + "|";
  return reading;
}

Reading failed(const std::exception& error) { return Reading{error.what(), {}, {}, {}, {}, {}}; }

// A message as the list and the reader reach it: a span of an open file.
struct Located {
  std::string label;
  int fd;
  ByteSpan span;
  bool isMboxMessage;
  std::string filename;
};

// What the sweep found, by kind of disagreement: the labels of the messages.
using Found = std::map<std::string, std::vector<std::string>>;

// The disagreements that are meant, each shown by a test of its own: the native engine has no
// TNEF reader. It refuses a winmail.dat file with a sentence that names the engine that reads
// it, and lists a TNEF part of an Internet message alone, saying it was not expanded, where
// the script engine lists the files the part holds after it (NativeEMLTests:
// AttachmentsAndInlineParts, EngineDispatch).
const std::string tnefRefusal = "winmail.dat file refused by the native engine";
const std::string tnefPartNames = "TNEF part listed alone by the native engine";
const std::string tnefPartWarnings = "TNEF part not expanded by the native engine";
const std::string tnefPartWarning = "TNEF attachment was not expanded (the native parser has no TNEF reader)";
// Not a disagreement: the files no reader opens, listed so that a change that refuses more of
// them shows.
const std::string refusedByBoth = "refused by both engines";
const std::set<std::string> meant{tnefRefusal, tnefPartNames, tnefPartWarnings, refusedByBoth};

void compare(const Located& item, Found& found) {
  const std::array<int, 1> files{item.fd};
  const MailboxLimits limits = MailboxLimits::standard();

  // The reader's load: the default engine, through the service's own steps.
  MailFormat format = MailFormat::eml;
  Reading script;
  try {
    LoadItem load{item.span, item.isMboxMessage, item.filename, std::nullopt};
    LoadedMessage loaded = ParseServiceCore::load(load, files, []() -> MessageParsing& { return scriptEngine(); });
    Bytes data = SpanReader::read(item.span, files, SpanReader::spanSize(item.span, files));
    if (item.isMboxMessage) data = MboxScanner::messageBytes(data);
    format = detectMailFormat(data, item.isMboxMessage ? "" : item.filename);
    script = readingOf(loaded.message, format);
  } catch (const std::exception& error) {
    script = failed(error);
  }

  Bytes data = SpanReader::read(item.span, files, SpanReader::spanSize(item.span, files));
  if (item.isMboxMessage) data = MboxScanner::messageBytes(data);
  format = detectMailFormat(data, item.isMboxMessage ? "" : item.filename);
  Reading native;
  try {
    native = readingOf(NativeMessageParser().parse(data, item.filename, format), format);
  } catch (const std::exception& error) {
    native = failed(error);
  }

  if (format == MailFormat::tnef) {
    if (native.failure && *native.failure == NativeMessageParser::tnefRefusal)
      found[tnefRefusal].push_back(item.label);
    else
      found["decision"].push_back(item.label);
  } else if (script.failure && native.failure) {
    found[refusedByBoth].push_back(item.label + "  (" + *script.failure + ")");
  } else if (script.failure.has_value() != native.failure.has_value()) {
    found["decision"].push_back(item.label + "  (script: " + script.failure.value_or("opens") +
                                "; native: " + native.failure.value_or("opens") + ")");
  } else if (!script.failure) {
    auto differ = [&](const std::string& kind, const std::string& a, const std::string& b) {
      if (a != b) found[kind].push_back(item.label + "  (script: " + a + "; native: " + b + ")");
    };
    differ("subject", script.subject, native.subject);
    differ("date", script.date, native.date);
    const bool tnefPart = native.warnings.find(tnefPartWarning) != std::string::npos;
    differ(tnefPart ? tnefPartNames : "attachment names", script.attachmentNames, native.attachmentNames);
    differ(tnefPart ? tnefPartWarnings : "warnings", script.warnings, native.warnings);
  }

  const MessageSummary row = ParseServiceCore::summarize(SummaryItem{item.span, item.isMboxMessage}, files, limits,
                                                         []() -> MessageParsing& { return scriptEngine(); });
  if (row.failure.has_value() != script.failure.has_value()) {
    found["row status"].push_back(item.label + "  (row: " + (row.failure ? row.failure->detail : "lists") +
                                  "; load: " + script.failure.value_or("opens") + ")");
    return;
  }
  if (row.failure) return;
  if ((row.subject.empty() ? "(no subject)" : row.subject) != script.subject)
    found["row subject"].push_back(item.label + "  (row: " + row.subject + "; load: " + script.subject + ")");
  if ((row.from ? row.from->email : "none") != script.from)
    found["row sender"].push_back(item.label + "  (row: " + (row.from ? row.from->email : "none") +
                                  "; load: " + script.from + ")");
  if (dateText(row.date, format) != script.date)
    found["row date"].push_back(item.label + "  (row: " + dateText(row.date, format) + "; load: " + script.date + ")");
}

class FileOpener {
 public:
  ~FileOpener() {
    for (int fd : fds_) ::close(fd);
  }
  int open(const std::filesystem::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + path.string());
    fds_.push_back(fd);
    return fd;
  }

 private:
  std::vector<int> fds_;
};

// Every message the folder lists, as the window lists it, each compared.
void sweepFolder(const std::filesystem::path& folder, const std::filesystem::path& base, Found& found) {
  FileOpener opener;
  BuiltSource built = SourceBuilder::build(folder, true, MailboxLimits::standard());
  for (const auto& message : built.messages) {
    const MessageLocation& location = message.location;
    std::string label = location.url.lexically_relative(base).string();
    const int fd = opener.open(location.url);
    if (location.kind == MessageLocation::Case::mbox) {
      label += " @" + std::to_string(location.start);
      compare({label, fd, ByteSpan{0, location.start, location.end - location.start}, true,
               location.url.filename().string()},
              found);
    } else {
      compare({label, fd, ByteSpan{0, 0, std::nullopt}, false, location.url.filename().string()}, found);
    }
  }
}

std::string fileText(const std::filesystem::path& path) {
  Bytes bytes = readWholeFile(path);
  return {bytes.begin(), bytes.end()};
}

// The fuzz seeds as message files: the message readers' seeds as they are (the script
// engine's with its first byte picking the kind), the date and address seeds in the header
// fields they fuzz.
void writeSeedMessages(const test::TempDir& folder) {
  const std::filesystem::path seeds = test::sourceDir() / "fuzz" / "seeds";
  auto each = [&](const std::string& target, const std::function<void(const std::filesystem::path&)>& take) {
    for (const auto& entry : std::filesystem::directory_iterator(seeds / target))
      if (entry.is_regular_file()) take(entry.path());
  };
  each("EMLReader",
       [&](const auto& path) { folder.write("EMLReader/" + path.stem().string() + ".eml", fileText(path)); });
  each("MSGReader",
       [&](const auto& path) { folder.write("MSGReader/" + path.stem().string() + ".msg", fileText(path)); });
  each("OLEDirectory",
       [&](const auto& path) { folder.write("OLEDirectory/" + path.stem().string() + ".msg", fileText(path)); });
  each("ScriptEngine", [&](const auto& path) {
    std::string bytes = fileText(path);
    if (bytes.empty()) return;
    static const char* const names[] = {"m.eml", "m.msg", "winmail.dat"};
    std::string name = names[static_cast<std::uint8_t>(bytes[0]) % 3];
    folder.write("ScriptEngine/" + path.stem().string() + "/" + name, bytes.substr(1));
  });
  for (const char* target : {"JSDate", "MailDate"}) {
    each(target, [&](const auto& path) {
      std::string text = fileText(path);
      // A received line's date follows its last semicolon.
      if (auto semicolon = text.rfind(';'); semicolon != std::string::npos) text = text.substr(semicolon + 1);
      folder.write(std::string(target) + "/" + path.stem().string() + ".eml",
                   "From: a@example.com\r\nSubject: date\r\nDate: " + text + "\r\n\r\nbody\r\n");
    });
  }
  each("AddressParser", [&](const auto& path) {
    folder.write("AddressParser/" + path.stem().string() + ".eml",
                 "From: " + fileText(path) + "\r\nTo: " + fileText(path) + "\r\nSubject: address\r\n\r\nbody\r\n");
  });
}

// Prints every kind with its count, and fails for each kind that is not meant.
void report(const Found& found, const std::string& what) {
  std::size_t total = 0;
  std::size_t meantTotal = 0;
  std::string text;
  for (const auto& [kind, labels] : found) {
    const bool isMeant = meant.contains(kind);
    (isMeant ? meantTotal : total) += labels.size();
    text += "\n" + kind + (isMeant ? " (meant)" : "") + ": " + std::to_string(labels.size());
    for (const auto& label : labels) text += "\n  " + label;
    if (!isMeant) ADD_FAILURE() << what << ": " << kind << " differs for " << labels.size() << " messages";
  }
  std::cout << what << ": " << total << " disagreements, " << meantTotal << " meant" << text << "\n";
}

TEST(ReadingAgreementTests, TheCorpusReadsAlikeEverywhere) {
  auto corpus = test::corpusDir();
  if (!corpus) GTEST_SKIP() << "no shared corpus";
  Found found;
  sweepFolder(*corpus, *corpus, found);
  // winmail.dat files are opened one by one, never listed from a folder.
  for (const auto& path : test::corpusFiles({".tnef", ".dat"})) sweepFolder(path, *corpus, found);
  report(found, "corpus");
}

TEST(ReadingAgreementTests, TheFuzzSeedsReadAlikeEverywhere) {
  test::TempDir folder;
  writeSeedMessages(folder);
  Found found;
  sweepFolder(folder.path(), folder.path(), found);
  report(found, "fuzz seeds");
}

// A small Outlook message with a recipient, an attachment, an embedded message and a map of
// named properties: every structure a mutation below can damage.
test::CompoundFile smallMessage() {
  test::MsgPart embedded;
  embedded.unicode(0x0037, "Inner").unicode(0x1000, "inner body");
  test::MsgPart attachment;
  attachment.unicode(0x3707, "figures.csv").binary(0x3701, test::bytesOf("a,b\r\n1,2\r\n"));
  test::MsgPart recipient;
  recipient.unicode(0x3001, "Bob").unicode(0x3003, "bob@example.org").unicode(0x3002, "SMTP").int32(0x0C15, 1);
  test::MsgPart message;
  message.unicode(0x0037, "Quarterly").unicode(0x1000, "The figures are attached.");
  message.unicode(0x0C1A, "Ann").unicode(0x0C1F, "ann@example.org").unicode(0x0C1E, "SMTP");
  message.time(0x0039, test::filetimeOf(1'700'000'000'000));
  // One name in the string stream: its length, then UTF-16.
  Bytes names{10, 0, 0, 0, 'K', 0, 'e', 0, 'y', 0, 's', 0, '!', 0};
  Bytes entries{0, 0, 0, 0, 0x01, 0, 0, 0};
  message.namedProperties(entries, names);
  message.recipients.push_back(recipient);
  message.attachments.push_back(attachment);
  message.attachments.push_back(test::MsgPart().embed(embedded));
  return test::buildMsgFile(message);
}

// Single-field mutations of the compound file's header and of every field of every
// directory entry that links, types, sizes or places something.
std::vector<std::pair<std::string, Bytes>> mutations(const test::CompoundFile& file) {
  std::vector<std::pair<std::string, Bytes>> out;
  auto put = [&](const std::string& name, std::uint64_t offset, int width, std::uint64_t value) {
    Bytes bytes = file.bytes;
    for (int i = 0; i < width; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    if (bytes != file.bytes) out.emplace_back(name + "=" + std::to_string(value), std::move(bytes));
  };
  struct Field {
    const char* name;
    std::uint64_t offset;
    int width;
    std::vector<std::uint64_t> values;
  };
  const std::vector<Field> header{
      {"minor version", 0x18, 2, {0, 0xFFFF}},
      {"major version", 0x1A, 2, {0, 2, 4, 5, 0xFFFF}},
      {"byte order", 0x1C, 2, {0, 0xFEFF, 0xFFFF}},
      {"sector shift", 0x1E, 2, {0, 7, 8, 10, 12, 16, 31, 0xFFFF}},
      {"mini sector shift", 0x20, 2, {0, 5, 7, 9, 0xFFFF}},
      {"reserved", 0x22, 2, {1}},
      {"directory sectors", 0x28, 4, {1, 0xFFFFFFFF}},
      {"FAT sectors", 0x2C, 4, {0, 2, 110, 0xFFFFFFFF}},
      {"first directory sector", 0x30, 4, {0, 2, 1000, 0xFFFFFFFE, 0xFFFFFFFF}},
      {"transaction", 0x34, 4, {1}},
      {"mini stream cutoff", 0x38, 4, {0, 64, 0xFFFFFFFF}},
      {"first MiniFAT sector", 0x3C, 4, {0, 1000, 0xFFFFFFFE, 0xFFFFFFFF}},
      {"MiniFAT sectors", 0x40, 4, {0, 2, 0xFFFFFFFF}},
      {"first DIFAT sector", 0x44, 4, {0, 1000, 0xFFFFFFFF}},
      {"DIFAT sectors", 0x48, 4, {1, 0xFFFFFFFF}},
      {"DIFAT 0", 0x4C, 4, {1, 1000, 0xFFFFFFFE, 0xFFFFFFFF}},
      {"DIFAT 1", 0x50, 4, {0, 1000}},
  };
  for (const Field& field : header)
    for (std::uint64_t value : field.values) put(field.name, field.offset, field.width, value);
  for (const auto& [path, id] : file.entryIds) {
    const std::string name = "entry " + std::to_string(id) + " (" + utf16ToUtf8(path) + ") ";
    const std::uint64_t at = file.entryOffset(id);
    const std::uint32_t count = static_cast<std::uint32_t>(file.directorySectors.size()) * 4;
    const std::uint32_t size = file.u32(at + 120);
    put(name + "name length", at + 64, 2, 0);
    put(name + "name length", at + 64, 2, 0xFFFF);
    for (std::uint64_t type : {0u, 1u, 2u, 5u, 7u}) put(name + "type", at + 66, 1, type);
    for (std::uint64_t link : {std::uint64_t{0}, std::uint64_t{id}, std::uint64_t{count}, std::uint64_t{0xFFFFFFFF}}) {
      put(name + "left", at + 68, 4, link);
      put(name + "right", at + 72, 4, link);
      put(name + "child", at + 76, 4, link);
    }
    for (std::uint64_t start : {0u, 1000u, 0xFFFFFFFEu}) put(name + "start", at + 116, 4, start);
    for (std::uint64_t length :
         {std::uint64_t{0}, std::uint64_t{size} + 1, std::uint64_t{size} * 1000, std::uint64_t{0xFFFFFFFF}})
      put(name + "size", at + 120, 4, length);
    put(name + "size high", at + 124, 4, 1);
  }
  return out;
}

TEST(ReadingAgreementTests, MutatedCompoundFilesReadAlikeEverywhere) {
  test::TempDir folder;
  const test::CompoundFile file = smallMessage();
  const auto mutated = mutations(file);
  std::map<std::string, std::string> names;
  for (std::size_t i = 0; i < mutated.size(); ++i) {
    const std::string name = std::to_string(i) + ".msg";
    names[name] = mutated[i].first;
    const Bytes& bytes = mutated[i].second;
    folder.write(name, std::string(bytes.begin(), bytes.end()));
  }
  Found found;
  sweepFolder(folder.path(), folder.path(), found);
  for (auto& [kind, labels] : found)
    for (auto& label : labels) label = names[label.substr(0, label.find(' '))] + "  " + label;
  std::cout << mutated.size() << " mutations\n";
  report(found, "mutations");
}

}  // namespace
}  // namespace letterwise
