#include "LetterwiseKit/ParseService/WindowCopy.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>
#include <memory>

#include "LetterwiseKit/HTML/HTMLReducer.hpp"
#include "LetterwiseKit/Images/InlineImages.hpp"
#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Render/ListCaps.hpp"
#include "LetterwiseKit/Render/ShownBody.hpp"

namespace letterwise::WindowCopy {
namespace {

constexpr std::string_view loadedRecord = "LoadedMessage";

bool hasNameableParts(const ParsedMessage& message) {
  return std::any_of(message.inlineParts.begin(), message.inlineParts.end(),
                     [](const auto& part) { return part.contentId.has_value(); });
}

// Only the pictures the HTML shows survive, re-encoded as PNG; without HTML, none. `reduced`
// is the HTML's reduction when one was made already.
void keepNamedPictures(ParsedMessage& message, const HTMLReducer::Result* reduced = nullptr) {
  // Without a part a picture could name, none survives whatever the HTML names, so the HTML is
  // not read for names: a message of many parts and much HTML spent a reading of it on none.
  const bool nameable = hasNameableParts(message);
  std::vector<HTMLReducer::Run::InlineImage> named;
  if (message.html && nameable) {
    HTMLReducer reducer;
    reducer.maxCharacters = HTMLReducer::standardMaxCharacters;
    named = reduced ? reduced->inlineImages() : reducer.reduce(*message.html).inlineImages();
  }
  message.inlineParts = InlineImages::reencoded(message.inlineParts, named, InlineImages::Limits::standard);
}

// The items past the listed ones go, their memory with them.
template <typename T>
void cut(std::vector<T>& list) {
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(ListCaps::attachments), list.end());
  list.shrink_to_fit();
}

// More than any file could leave out: a count past it is a lie.
constexpr std::int64_t mostLeftOut = std::int64_t{1} << 32;

std::size_t listLength(const boost::json::value& record, std::initializer_list<std::string_view> keys) {
  const boost::json::value* value = &record;
  for (std::string_view key : keys) {
    if (!value->is_object()) return 0;
    value = json::optionalField(value->get_object(), key);
    if (!value) return 0;
  }
  return value->is_array() ? value->get_array().size() : 0;
}

bool isCut(std::size_t listed, std::int64_t leftOut) {
  return listed == ListCaps::attachments && leftOut > 0 && leftOut <= mostLeftOut;
}

}  // namespace

void dropAttachmentBytes(ParsedMessage& message) {
  if (!message.evidence) return;
  for (auto& attachment : message.evidence->attachments) attachment.content = SharedBytes();
}

void keepForDisplay(ParsedMessage& message) {
  // Attachment bytes never travel.
  dropAttachmentBytes(message);
  keepNamedPictures(message);
}

void keepForDrawing(LoadedMessage& loaded) {
  ParsedMessage& message = loaded.message;
  // Reduced here only when the pictures' names are read from it: otherwise sending the
  // reduction costs more than the window's reducing it, as for a web archive of many frames.
  if (!message.html || message.html->empty() || !hasNameableParts(message)) return keepForDisplay(message);
  dropAttachmentBytes(message);
  HTMLReducer reducer;
  reducer.maxCharacters = HTMLReducer::standardMaxCharacters;
  HTMLReducer::Result reduced = reducer.reduce(*message.html);
  keepNamedPictures(message, &reduced);
  loaded.shownBody = std::make_shared<const ShownBody>(
      ShownBody::make(std::move(reduced), reducer.maxCharacters, message.inlineParts));
}

void keepListedAttachments(LoadedMessage& loaded) {
  constexpr std::size_t listed = ListCaps::attachments;
  ParsedMessage& message = loaded.message;
  if (message.attachmentNames.size() > listed) {
    message.attachmentNamesLeftOut =
        message.attachmentNamesLeftOut.value_or(0) + static_cast<std::int64_t>(message.attachmentNames.size() - listed);
    cut(message.attachmentNames);
  }
  if (message.evidence && message.evidence->attachments.size() > listed) cut(message.evidence->attachments);
  if (loaded.analysis && loaded.analysis->attachments.size() > listed) {
    auto& reports = loaded.analysis->attachments;
    AttachmentsLeftOut leftOut = loaded.analysis->attachmentsLeftOut.value_or(AttachmentsLeftOut{});
    leftOut.count += static_cast<std::int64_t>(reports.size() - listed);
    for (std::size_t i = listed; i < reports.size(); ++i)
      if (reports[i].inline_) ++leftOut.inlineCount;
    loaded.analysis->attachmentsLeftOut = leftOut;
    cut(reports);
  }
}

void keepForPreview(LoadedMessage& loaded, bool drawn) {
  if (drawn)
    keepForDrawing(loaded);
  else
    keepForDisplay(loaded.message);
  keepListedAttachments(loaded);
}

bool isPNG(ByteView bytes) {
  static constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

void keepOnlyPNG(ParsedMessage& message) {
  const auto dropped = std::erase_if(message.inlineParts, [](const MessageEvidence::Attachment& part) {
    const ByteView bytes = part.content;
    return !bytes.empty() && !isPNG(bytes);
  });
  if (dropped > 0 &&
      std::find(message.warnings.begin(), message.warnings.end(), notPNGWarning) == message.warnings.end())
    message.warnings.emplace_back(notPNGWarning);
}

void checkArrived(LoadedMessage& loaded) { keepOnlyPNG(loaded.message); }

void requireListed(const boost::json::value& loaded) {
  for (const auto& keys : {std::initializer_list<std::string_view>{"message", "attachmentNames"},
                           {"message", "evidence", "attachments"},
                           {"analysis", "attachments"}})
    if (listLength(loaded, keys) > ListCaps::attachments)
      json::fail(loadedRecord, *std::prev(keys.end()), "lists more attachments than a view shows");
}

void requireCountedCut(const LoadedMessage& loaded) {
  if (const auto names = loaded.message.attachmentNamesLeftOut;
      names && !isCut(loaded.message.attachmentNames.size(), *names))
    json::fail(loadedRecord, "attachmentNamesLeftOut", "does not count what a cut list leaves out");
  if (const auto leftOut = loaded.analysis ? loaded.analysis->attachmentsLeftOut : std::nullopt;
      leftOut && (!isCut(loaded.analysis->attachments.size(), leftOut->count) || leftOut->inlineCount < 0 ||
                  leftOut->inlineCount > leftOut->count))
    json::fail(loadedRecord, "attachmentsLeftOut", "does not count what a cut list leaves out");
}

}  // namespace letterwise::WindowCopy
