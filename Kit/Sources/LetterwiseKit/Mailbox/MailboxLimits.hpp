#pragma once

#include <cstdint>

namespace letterwise {

// Every size and count cap of mailboxes, lists, list previews and export in one record, so
// that the service, the lists and the export agree on them.
struct MailboxLimits {
  std::int64_t maxMessagesPerSource;
  std::int64_t maxMessageBytes;
  std::int64_t maxHeaderBytes;
  std::int64_t maxMsgBytesToList;
  std::int64_t maxFolderDepth;
  std::int64_t maxFolderEntriesVisited;
  std::int64_t summaryBatchSize;
  std::int64_t cachedMessages;
  std::int64_t searchableCharactersPerMessage;
  std::int64_t previewBodyBytes = 2048;
  std::int64_t previewCharacters = 200;
  std::int64_t previewOverscanRows = 4;
  std::int64_t quickLookListedMessages = 200;
  std::int64_t exportPages = 1000;
  // The most bytes of one mailbox file scanned for its messages: a file can claim any size
  // (a sparse one costs nothing to make), and a scan reads every byte it covers.
  std::int64_t maxMailboxBytes = std::int64_t{4} << 30;

  // The one set every caller uses; a copy each time.
  static MailboxLimits standard();

  friend bool operator==(const MailboxLimits&, const MailboxLimits&) = default;
};

}  // namespace letterwise
