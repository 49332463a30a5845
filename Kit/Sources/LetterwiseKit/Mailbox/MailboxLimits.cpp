/*
 * Fills one record on first use and hands out copies of it; fields not named here, such as
 * previewCharacters, keep the defaults in their declaration.
 */
#include "LetterwiseKit/Mailbox/MailboxLimits.hpp"

namespace letterwise {

MailboxLimits MailboxLimits::standard() {
  static const MailboxLimits limits{
      .maxMessagesPerSource = 50'000,
      .maxMessageBytes = 64 * 1024 * 1024,
      .maxHeaderBytes = 65'536,
      .maxMsgBytesToList = 64 * 1024 * 1024,
      .maxFolderDepth = 16,
      .maxFolderEntriesVisited = 200'000,
      .summaryBatchSize = 250,
      .cachedMessages = 16,
      .searchableCharactersPerMessage = 262'144,
  };
  return limits;
}

}  // namespace letterwise
