#pragma once

// Reads an Internet message in one streaming pass: the bytes are cut into lines and each
// line goes to the part that is open at that moment, so the body of a part is decoded as it
// arrives (the lines up to the next that may be a boundary, at once). Once the last line is in, the finished tree is
// walked for the top-level headers, one joined HTML body and one joined text body (nested messages' header blocks in
// between) and the attachments. Text stays in UTF-16 code units throughout.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "LetterwiseKit/MIME/NativeMIMEMessage.hpp"
#include "LetterwiseKit/MIME/NativeMIMENode.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/Warnings.hpp"
#include "LetterwiseKit/Platform/TimeZone.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJS.hpp"

namespace letterwise {

class NativeMIMEParser {
 public:
  // Parts created at boundary lines, part depth (the root is 0), and nested messages.
  static constexpr int maxParts = 50000;
  static constexpr int maxNestingDepth = 256;
  static constexpr int maxMessageDepth = 32;
  // Nested messages read for their text, counted at every level: a digest of thousands of
  // entries is not read as thousands of messages. The rest are listed as attachments.
  static constexpr int maxMessagesRead = 1000;
  // Warnings kept, nested messages' included.
  static constexpr std::size_t maxWarnings = 1000;

  // Dates without a zone, and the dates of nested messages' header blocks, are read in `zone`.
  NativeMIMEParser(int messageDepth, TimeZone zone);
  ~NativeMIMEParser();
  NativeMIMEParser(const NativeMIMEParser&) = delete;
  NativeMIMEParser& operator=(const NativeMIMEParser&) = delete;

  // One parse per parser. Fails with MailParseError at the limits, or when a nested
  // message fails.
  NativeMIMEMessage parse(ByteView data);
  // As parse(), over bytes that nothing reads once the parser has: the pages already read go
  // back to the system as the parse moves on, so that a large file and what is decoded from it
  // are not held at once. The bytes read as zeros afterwards.
  NativeMIMEMessage parseReleasing(std::span<std::uint8_t> data);
  // Fills `into` from the start, and says how far: short of its end only at the end of the bytes.
  using ReadSome = std::function<std::size_t(std::span<std::uint8_t> into)>;
  // Small enough to stay in the processor's cache while its lines are read: a file read so
  // costs a copy of its bytes, where a mapping costs a page-table entry and often a fault
  // for each of its pages.
  static constexpr std::size_t readingStep = std::size_t{256} << 10;
  // As parse(), over bytes read about `step` at a time into one buffer and handed on in whole
  // lines: the same message as parse() of all of them at once.
  NativeMIMEMessage parseReading(const ReadSome& readSome, std::size_t step = readingStep);

  // Whether the message has more parts than maxParts at its own level, nested messages left
  // unread: the refusal a reader can know from one quick pass, before it builds anything.
  static bool exceedsPartLimit(ByteView data);

  // A sentence for each field the message's own header gives more than once of those it may
  // give once at most (From, Sender, Reply-To, To, Subject, Date), naming the others.
  std::vector<std::string> repeatedFieldWarnings() const;

  // The sentences for tolerable faults, nested messages' included, in the order met.
  const std::vector<std::string>& warnings() const { return warnings_.list(); }

  // Milliseconds since 1970 in the form of the script engine's Date.prototype.toISOString.
  static JSString isoString(double ms);

 private:
  struct TextEntry {
    // Text (UTF-8) or a nested message.
    std::variant<std::string, std::shared_ptr<const NativeMIMEMessage>> item;
    // A text item in the other format (an item only ever turns into the one other format),
    // made at most once however many levels of nested messages ask for it.
    std::optional<std::string> converted;
  };
  struct MapEntry {
    std::optional<std::vector<TextEntry>> plain;
    std::optional<std::vector<TextEntry>> html;
  };
  struct Boundary {
    Bytes value;
    NativeMIMENode* node;
  };
  struct Context {
    NativeMIMENode* alternative = nullptr;
    NativeMIMENode* related = nullptr;
  };

  // The line loop.
  void read(ByteView data, std::span<std::uint8_t> releasable = {});
  // `data` ends at a line end unless it is `last`, the end of the bytes.
  void readLines(ByteView data, bool last, std::span<std::uint8_t> releasable = {});
  std::size_t bodyLinesEnd(ByteView data, std::size_t start) const;
  // `ending` is the line's end as the file has it (empty on a last line without one).
  void processLine(ByteView line, ByteView ending, bool final);
  void feed(NativeMIMENode& node, ByteView line, ByteView ending);
  void processHeadersAndRegister(NativeMIMENode& node);
  // `atBoundary` when a boundary line ends the part: the line end before it is the boundary's.
  void finalize(NativeMIMENode& node, bool atBoundary);

  // The extraction.
  NativeMIMEMessage extract();
  bool forceRfc822Attachments() const;
  void walk(bool forceRfc822);
  Context visit(NativeMIMENode& node, Context context, bool forceRfc822);
  void readNested(NativeMIMENode& node);
  void addAttachment(NativeMIMENode& node, Context context);
  void withEntry(const NativeMIMENode* key, bool html, TextEntry entry);
  std::optional<JSString> header(JSStringView key) const;
  std::optional<std::vector<NativeAddressEntry>> list(JSStringView key) const;
  void readHeaderFields(NativeMIMEMessage& message) const;
  std::string joinedText(bool html);
  // Whether joinedText would give nothing, with the warnings it would add, without joining.
  bool joinedTextIsEmpty(bool html);
  const std::string& converted(TextEntry& entry, bool html);

  int messageDepth_;
  // Shared by a message and every message nested in it.
  struct NestedMessages {
    int read = 0;
    int left = 0;
  };
  NestedMessages ownNestedMessages_;
  NestedMessages* nestedMessages_ = &ownNestedMessages_;
  TimeZone zone_;
  int partCount_ = 0;
  std::unique_ptr<NativeMIMENode> root_;
  NativeMIMENode* current_;
  std::vector<Boundary> boundaries_;

  std::vector<NativeMIMEAttachment> attachments_;
  Warnings warnings_{maxWarnings};
  std::vector<const NativeMIMENode*> textMapOrder_;
  std::unordered_map<const NativeMIMENode*, MapEntry> textMap_;
  // Nested parsers own the parts whose identities key their entries in the text map.
  std::vector<std::unique_ptr<NativeMIMEParser>> retained_;
  bool sawPlain_ = false;
  bool sawHtml_ = false;
};

}  // namespace letterwise
