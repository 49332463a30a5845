#pragma once

// What one preview's parse gives, with the figures its log line reports, and the JSON in which
// it crosses from the confined process that parses to the one that shows it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

#include "LetterwiseKit/Loading/LoadedMessage.hpp"
#include "LetterwiseKit/Mailbox/MailboxPreview.hpp"
#include "LetterwiseKit/Model/Bytes.hpp"
#include "LetterwiseKit/Problems/MessageProblem.hpp"

namespace letterwise {

struct PreviewFailure {
  MessageProblem problem;
  std::string description;  // the error's own sentence, for the log

  // The failure of the exception being handled, for the file at `path`.
  static PreviewFailure ofCurrentException(const std::filesystem::path& path);
};

struct PreviewOutcome {
  struct Message {
    LoadedMessage loaded;
  };
  // The mailbox's list as it is shown: its rows, counts and notices, without the copy of its
  // first message, which stays where it was parsed.
  struct Mailbox {
    MailboxPreview preview;
    std::variant<LoadedMessage, PreviewFailure> first;
    double scanMilliseconds = 0;
  };
  std::variant<Message, Mailbox, PreviewFailure> value;
};

// A parse and what the log line says of it: the bytes read, what making the engine took (0
// once made) and the resident memory of the process that parsed, before, after and at most.
struct PreviewParse {
  PreviewOutcome outcome;
  std::int64_t bytes = 0;
  double engineStartupMilliseconds = 0;
  std::uint64_t footprintBefore = 0;
  std::uint64_t footprintAfter = 0;
  std::uint64_t footprintPeak = 0;
};

// The longest answer the window reads: a message's bodies within the preview's byte limit,
// its analysis and at most InlineImages' budget of pictures as PNG, written as JSON, come to
// far less.
inline constexpr std::uint32_t maxPreviewAnswerBytes = 256u << 20;

// Throws JsonError for text that is not a parse, or one that no honest parsing process sends.
std::string encodePreviewParse(const PreviewParse& parse);
PreviewParse decodePreviewParse(std::string_view text);
// As decodePreviewParse, but never throws: an answer that cannot be read is a failure whose
// problem says so.
PreviewParse readPreviewParse(std::string_view text);

}  // namespace letterwise
