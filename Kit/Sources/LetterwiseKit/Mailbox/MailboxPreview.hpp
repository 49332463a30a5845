#pragma once

// What the preview of a mailbox shows: its first messages as list rows, how many it holds,
// and a copy of its first message, made in one pass over the mbox file. It holds no open
// file once made.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/Analysis/AnalysisLimits.hpp"
#include "LetterwiseKit/Loading/LoadedMessage.hpp"
#include "LetterwiseKit/Mailbox/MailboxLimits.hpp"
#include "LetterwiseKit/Mailbox/MessageSummary.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Model/MessageParsing.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"

namespace letterwise {

struct MailboxPreview {
  struct Row {
    MessageSummary summary;
    // The whole mbox entry, separator line included.
    std::int64_t bytes = 0;

    friend bool operator==(const Row&, const Row&) = default;
  };

  // The largest first message that is copied to be shown.
  static constexpr std::int64_t maxFirstMessageBytes = 33'554'432;

  // The previewed item's last path component (the package's, not its inner file's).
  std::string name;
  // The file that was read: the item itself, or a package's inner "mbox".
  std::filesystem::path mailboxFile;
  std::int64_t mailboxBytes = 0;
  std::vector<Row> rows;
  std::int64_t total = 0;
  // The scan stopped at its limit: the mailbox holds more than `total`.
  bool totalIsLowerBound = false;
  // The first message without its separator line, quoting undone; exactly one of the two
  // is set by make.
  std::optional<Bytes> first;
  std::optional<MessageProblem> firstProblem;

  // The preview of an mbox file or package. Throws MessageProblem: `damaged` for anything
  // that is not a mailbox or holds no message, the opening problem when the file cannot be
  // read or shrinks while it is read.
  static MailboxPreview make(const std::filesystem::path& item, const MailboxLimits& limits);

  // The first message parsed as an .eml under the mailbox's name, and analysed. Throws
  // firstProblem when it was not kept; the engine's errors pass unchanged.
  LoadedMessage loadFirst(MessageParsing& parser, const AnalysisLimits& analysis) const;

  // The texts of the band above the list and of the one below the message; numbers in
  // the current locale's grouping.
  std::string notice() const;
  std::string footer() const;

  friend bool operator==(const MailboxPreview&, const MailboxPreview&) = default;
};

}  // namespace letterwise
