// The second stage of the MIME reader: the finished part tree to a NativeMIMEMessage.

#include <algorithm>

#include "LetterwiseKit/MIME/MessageDate.hpp"
#include "LetterwiseKit/MIME/NativeAddressParser.hpp"
#include "LetterwiseKit/MIME/NativeMIMEHeaders.hpp"
#include "LetterwiseKit/MIME/NativeMIMEParser.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeHTMLToText.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeJSDate.hpp"
#include "LetterwiseKit/ScriptSemantics/NativeTextFormat.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {
namespace {

bool dispositionAllowsReading(const NativeMIMENode& node) {
  return node.disposition.value.empty() || node.disposition.value == u"inline";
}

std::optional<JSString> nonEmpty(std::optional<JSString> value) {
  if (value && value->empty()) return std::nullopt;
  return value;
}

// The last segment of a location's path, its query and fragment left out: "logo.png" of
// "https://example.com/img/logo.png?v=2" and of "C:\site\logo.png"; empty when the path
// ends with its separator.
JSString lastPathSegment(JSStringView location) {
  const std::size_t end = std::min(location.find(u'?'), location.find(u'#'));
  const JSStringView path = location.substr(0, end);
  const std::size_t slash = path.find_last_of(u"/\\");
  return JSString(NJS::trim(slash == JSStringView::npos ? path : path.substr(slash + 1)));
}

// Every part of the tree, parents before children, without recursion.
template <typename Visit>
void eachPart(NativeMIMENode& root, Visit visit) {
  std::vector<NativeMIMENode*> stack{&root};
  while (!stack.empty()) {
    NativeMIMENode* node = stack.back();
    stack.pop_back();
    if (visit(*node)) return;
    for (auto child = node->children.rbegin(); child != node->children.rend(); ++child) stack.push_back(child->get());
  }
}

void appendPadded(std::int64_t value, int width, JSString& out) {
  std::string digits = std::to_string(value);
  if (digits.size() < static_cast<std::size_t>(width)) out.append(static_cast<std::size_t>(width) - digits.size(), u'0');
  out.append(digits.begin(), digits.end());
}

}  // namespace

NativeMIMEMessage NativeMIMEParser::extract() {
  walk(forceRfc822Attachments());
  if (const NestedMessages& nested = *nestedMessages_; nested.left > 0) {
    warnings_.add("The message has " + std::to_string(nested.read + nested.left) + " message/rfc822 parts; only the first " +
                  std::to_string(nested.read) + " were read, the last " + std::to_string(nested.left) +
                  " are listed as attachments.");
  }
  NativeMIMEMessage message;
  readHeaderFields(message);
  if (sawHtml_) {
    std::string html = joinedText(true);
    if (!html.empty()) message.html = std::move(html);
  }
  if (sawPlain_) {
    std::string text = joinedText(false);
    if (!text.empty()) message.text = std::move(text);
  }
  message.attachments = std::move(attachments_);
  return message;
}

// A delivery or feedback report carries the returned message for reference, not for
// reading: it is listed, not shown.
bool NativeMIMEParser::forceRfc822Attachments() const {
  bool found = false;
  eachPart(*root_, [&](const NativeMIMENode& node) {
    found = !node.isMultipart() && node.headersProcessed &&
            (node.contentType.value == u"message/delivery-status" || node.contentType.value == u"message/feedback-report");
    return found;
  });
  return found;
}

void NativeMIMEParser::walk(bool forceRfc822) {
  struct Frame {
    NativeMIMENode* node;
    Context context;  // for the node's children
    std::size_t nextChild = 0;
  };
  std::vector<Frame> stack;
  stack.push_back({root_.get(), visit(*root_, Context{}, forceRfc822)});
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.nextChild >= top.node->children.size()) {
      stack.pop_back();
      continue;
    }
    NativeMIMENode& child = *top.node->children[top.nextChild++];
    Context childContext = visit(child, top.context, forceRfc822);
    stack.push_back({&child, childContext});
  }
}

NativeMIMEParser::Context NativeMIMEParser::visit(NativeMIMENode& node, Context context, bool forceRfc822) {
  if (node.isMultipart()) {
    if (*node.multipart == u"alternative") return {&node, context.related};
    if (*node.multipart == u"related") return {context.alternative, &node};
    return context;
  }
  if (!node.headersProcessed) return context;
  bool readable = node.isRfc822() && !forceRfc822 && dispositionAllowsReading(node);
  if (readable && messageDepth_ < maxMessageDepth) {
    if (nestedMessages_->read < maxMessagesRead) {
      ++nestedMessages_->read;
      readNested(node);
      return context;
    }
    ++nestedMessages_->left;
    addAttachment(node, context);
    return context;
  }
  if (node.isInlineText()) {
    bool html = node.contentType.value == u"text/html";
    withEntry(context.alternative ? context.alternative : &node, html, TextEntry{node.textContent(), std::nullopt});
    // Nothing reads the bytes of a body part again.
    node.decodedContent = ByteBuffer();
    (html ? sawHtml_ : sawPlain_) = true;
    return context;
  }
  if (readable) {
    warnings_.add("message/rfc822 parts nested deeper than " + std::to_string(maxMessageDepth) +
                        "; the innermost is listed as an attachment.");
  }
  addAttachment(node, context);
  return context;
}

void NativeMIMEParser::readNested(NativeMIMENode& node) {
  auto nested = std::make_unique<NativeMIMEParser>(messageDepth_ + 1, zone_);
  nested->nestedMessages_ = nestedMessages_;
  nested->read(node.content());
  // The nested parser has its own copy of these bytes by now. They go before it reads the
  // levels below it, so that a chain of nested messages holds one copy, not one per level.
  node.decodedContent = ByteBuffer();
  nested->walk(nested->forceRfc822Attachments());
  // Only the header block of the nested message is shown from here; its bodies are merged
  // below from the nested text map and joined once, by the top message.
  auto headerOnly = std::make_shared<NativeMIMEMessage>();
  nested->readHeaderFields(*headerOnly);
  const bool hasHtml = nested->sawHtml_ && !nested->joinedTextIsEmpty(true);
  const bool hasText = nested->sawPlain_ && !nested->joinedTextIsEmpty(false);
  warnings_.addAll(nested->warnings_.list());
  std::vector<NativeMIMEAttachment> nestedAttachments = std::move(nested->attachments_);
  if (hasText || !hasHtml) withEntry(&node, false, TextEntry{headerOnly, std::nullopt});
  if (hasHtml) withEntry(&node, true, TextEntry{headerOnly, std::nullopt});
  if (hasText || !hasHtml) sawPlain_ = true;
  if (hasHtml) sawHtml_ = true;

  for (const NativeMIMENode* key : nested->textMapOrder_) {
    if (!textMap_.contains(key)) textMapOrder_.push_back(key);
    textMap_[key] = std::move(nested->textMap_[key]);
  }
  attachments_.insert(attachments_.end(), std::make_move_iterator(nestedAttachments.begin()),
                      std::make_move_iterator(nestedAttachments.end()));
  retained_.push_back(std::move(nested));
}

void NativeMIMEParser::addAttachment(NativeMIMENode& node, Context context) {
  NativeMIMEAttachment attachment;
  std::optional<JSString> name = nonEmpty(node.disposition.params.get(u"filename"));
  if (!name) name = nonEmpty(node.contentType.params.get(u"name"));
  if (name) {
    attachment.filename = NativeMIMEHeaders::decodeWords(*name);
  } else if (node.contentLocation) {
    // A web archive names its resources by where they were loaded from alone.
    attachment.filename = nonEmpty(lastPathSegment(*node.contentLocation));
  }
  attachment.mimeType = node.contentType.value;
  if (!node.disposition.value.empty()) attachment.disposition = node.disposition.value;
  attachment.contentId = nonEmpty(node.contentId);
  if (node.decoder == NativeMIMENode::Decoder::uuencode) {
    node.content();
    attachment.uuDamaged = node.uuDamaged;
  }
  if (attachment.contentId) {
    node.content();
    attachment.content = std::move(*node.decodedContent).share();
    node.decodedContent = ByteBuffer();
  } else {
    // Listed by its description alone: its bytes are never asked for.
    node.buffer = ByteBuffer();
    node.decodedContent.reset();
  }
  attachment.related = context.related != nullptr && attachment.contentId.has_value();
  attachments_.push_back(std::move(attachment));
}

void NativeMIMEParser::withEntry(const NativeMIMENode* key, bool html, TextEntry entry) {
  auto found = textMap_.find(key);
  if (found == textMap_.end()) {
    found = textMap_.emplace(key, MapEntry{}).first;
    textMapOrder_.push_back(key);
  }
  std::optional<std::vector<TextEntry>>& list = html ? found->second.html : found->second.plain;
  if (!list) list.emplace();
  list->push_back(std::move(entry));
}

std::optional<JSString> NativeMIMEParser::header(JSStringView key) const {
  for (const auto& [name, value] : root_->headers)
    if (name == key) return value;
  return std::nullopt;
}

std::optional<std::vector<NativeAddressEntry>> NativeMIMEParser::list(JSStringView key) const {
  std::vector<NativeAddressEntry> entries;
  for (const auto& [name, value] : root_->headers) {
    if (name != key || value.empty()) continue;
    std::vector<NativeAddressEntry> parsed = NativeAddressParser::parse(value, 0, 0);
    entries.insert(entries.end(), std::make_move_iterator(parsed.begin()), std::make_move_iterator(parsed.end()));
  }
  if (entries.empty()) return std::nullopt;
  return entries;
}

void NativeMIMEParser::readHeaderFields(NativeMIMEMessage& message) const {
  auto firstEntry = [&](JSStringView key) -> std::optional<NativeAddressEntry> {
    std::optional<JSString> value = header(key);
    if (!value || value->empty()) return std::nullopt;
    std::vector<NativeAddressEntry> entries = NativeAddressParser::parse(*value, 0, 0);
    if (entries.empty()) return std::nullopt;
    return std::move(entries.front());
  };
  message.from = firstEntry(u"from");
  message.sender = firstEntry(u"sender");
  message.to = list(u"to");
  message.cc = list(u"cc");
  message.bcc = list(u"bcc");
  if (std::optional<JSString> subject = header(u"subject"); subject && !subject->empty())
    message.subject = NativeMIMEHeaders::decodeWords(*subject);
  if (std::optional<JSString> date = header(u"date")) {
    if (std::optional<double> ms = MessageDate::parse(*date, zone_)) {
      message.dateMs = *ms;
      message.date = isoString(*ms);
    } else {
      message.date = std::move(*date);
    }
  }
}

std::vector<std::string> NativeMIMEParser::repeatedFieldWarnings() const {
  static constexpr std::size_t maxValueShown = 200;
  static constexpr std::pair<std::u16string_view, std::string_view> fields[] = {
      {u"from", "From"}, {u"sender", "Sender"},   {u"reply-to", "Reply-To"},
      {u"to", "To"},     {u"subject", "Subject"}, {u"date", "Date"},
  };
  std::vector<std::string> warnings;
  for (const auto& [key, name] : fields) {
    // The header list runs from the last field to the first.
    std::vector<const JSString*> values;
    for (auto field = root_->headers.rbegin(); field != root_->headers.rend(); ++field)
      if (field->first == key) values.push_back(&field->second);
    if (values.size() < 2) continue;
    const bool joined = key == u"to" || key == u"reply-to";
    std::string sentence =
        "The message has " + std::to_string(values.size()) + " " + std::string(name) +
        " fields, where one is allowed; " +
        (joined ? "their addresses are shown together. They are: " : "the last is shown. The others: ");
    const std::size_t listed = joined ? values.size() : values.size() - 1;
    for (std::size_t i = 0; i < listed; ++i) {
      if (i > 0) sentence += " | ";
      const JSString& value = *values[i];
      sentence += utf16ToUtf8(value.size() > maxValueShown ? value.substr(0, maxValueShown) + u"\u2026" : value);
    }
    warnings.push_back(sentence + ".");
  }
  return warnings;
}

// The formats' rules are written for the script engine's units, so a conversion goes through
// UTF-16 and back. The text came from a decoder, which never leaves a surrogate unpaired, so
// nothing is lost on the way.
const std::string& NativeMIMEParser::converted(TextEntry& entry, bool html) {
  if (!entry.converted) {
    const JSString text = utf8ToUtf16(std::get<std::string>(entry.item));
    entry.converted = utf16ToUtf8(html ? NativeTextFormat::textToHtml(text) : NativeTextFormat::htmlToText(text));
  }
  return *entry.converted;
}

// Each piece goes to UTF-8 alone: a line feed stands between any two, so no surrogate of one
// could have paired with one of the next.
std::string NativeMIMEParser::joinedText(bool html) {
  std::string joined;
  bool first = true;
  auto add = [&](std::string_view piece) {
    if (!first) joined += '\n';
    joined.append(piece);
    first = false;
  };
  for (const NativeMIMENode* key : textMapOrder_) {
    MapEntry& entry = textMap_.at(key);
    auto& wanted = html ? entry.html : entry.plain;
    auto& items = wanted ? *wanted : *(html ? entry.plain : entry.html);
    for (TextEntry& item : items) {
      if (const auto* text = std::get_if<std::string>(&item.item)) {
        if (wanted) {
          add(*text);
        } else {
          add(converted(item, html));
          item.converted.reset();  // joined once; the copy is not needed again
        }
      } else {
        const NativeMIMEMessage& nested = *std::get<std::shared_ptr<const NativeMIMEMessage>>(item.item);
        add(utf16ToUtf8(html ? NativeTextFormat::formatHtmlHeader(nested, zone_, warnings_)
                             : NativeTextFormat::formatTextHeader(nested, zone_, warnings_)));
      }
    }
  }
  return joined;
}

// Pieces are joined with line feeds and a header block is never empty, so only a lone text
// piece can leave the joined text empty; that one piece alone is looked at (or converted).
bool NativeMIMEParser::joinedTextIsEmpty(bool html) {
  std::size_t pieces = 0;
  TextEntry* lone = nullptr;
  bool loneWanted = false;
  for (const NativeMIMENode* key : textMapOrder_) {
    MapEntry& entry = textMap_.at(key);
    auto& wanted = html ? entry.html : entry.plain;
    auto& items = wanted ? *wanted : *(html ? entry.plain : entry.html);
    for (TextEntry& item : items) {
      ++pieces;
      if (const auto* nested = std::get_if<std::shared_ptr<const NativeMIMEMessage>>(&item.item)) {
        NativeTextFormat::noteUnreadableDate(**nested, warnings_);
        lone = nullptr;
      } else {
        lone = &item;
        loneWanted = wanted.has_value();
      }
    }
  }
  if (pieces != 1) return pieces == 0;
  if (!lone) return false;
  return loneWanted ? std::get<std::string>(lone->item).empty() : converted(*lone, html).empty();
}

JSString NativeMIMEParser::isoString(double ms) {
  constexpr std::int64_t msPerDay = 86400000;
  auto total = static_cast<std::int64_t>(ms);
  std::int64_t days = total / msPerDay;
  std::int64_t time = total % msPerDay;
  if (time < 0) {
    time += msPerDay;
    --days;
  }
  NativeJSDate::CivilDate civil = NativeJSDate::civilFromDays(days);
  JSString out;
  if (civil.year >= 0 && civil.year <= 9999) {
    appendPadded(civil.year, 4, out);
  } else {
    out += civil.year < 0 ? u'-' : u'+';
    appendPadded(civil.year < 0 ? -civil.year : civil.year, 6, out);
  }
  auto part = [&](char16_t separator, std::int64_t value, int width) {
    out += separator;
    appendPadded(value, width, out);
  };
  part(u'-', civil.month, 2);
  part(u'-', civil.day, 2);
  part(u'T', time / 3600000, 2);
  part(u':', time / 60000 % 60, 2);
  part(u':', time / 1000 % 60, 2);
  part(u'.', time % 1000, 3);
  out += u'Z';
  return out;
}

}  // namespace letterwise
