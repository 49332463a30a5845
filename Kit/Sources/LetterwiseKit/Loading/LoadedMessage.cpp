#include "LetterwiseKit/Loading/LoadedMessage.hpp"

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Render/ListCaps.hpp"

namespace letterwise {

namespace {

// The items past the listed ones go, their memory with them.
template <typename T>
void cut(std::vector<T>& list) {
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(ListCaps::attachments), list.end());
  list.shrink_to_fit();
}

}  // namespace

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

boost::json::value toJson(const LoadedMessage& loaded) { return json::writeFields(loaded); }

template <>
LoadedMessage fromJson<LoadedMessage>(const boost::json::value& json) {
  return json::readFields<LoadedMessage>(json);
}

}  // namespace letterwise
