#pragma once

#include <array>
#include <boost/json/value.hpp>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Json/JsonFieldList.hpp"
#include "LetterwiseKit/Model/Enum.hpp"
#include "LetterwiseKit/Model/Error.hpp"

namespace letterwise {

struct UserMessage;

// The one failure value that reaches users and crosses processes.
class MessageProblem : public Error {
 public:
  enum class Kind {
    fileGone,
    cannotOpen,
    damaged,
    tooLargeInFolder,
    tooLargeToList,
    tooLargeToPreview,
    stopped,
    internalError,
    tooLargeToRead,  // sound, as far as is known, but more than the reader holds at once
  };

  MessageProblem(Kind kind, std::string detail, std::optional<std::int64_t> size = std::nullopt,
                 std::optional<std::int64_t> limit = std::nullopt)
      : kind(kind), detail(std::move(detail)), size(size), limit(limit) {}

  // The problem of a file that could not be opened: fileGone or cannotOpen.
  static MessageProblem opening(const std::filesystem::path& path, const std::exception& error);
  // The one place where errors become problems.
  static MessageProblem from(const std::exception& error, const std::optional<std::filesystem::path>& path = std::nullopt);
  // The same for whatever is being thrown, inside a catch block.
  static MessageProblem fromCurrentException(const std::optional<std::filesystem::path>& path = std::nullopt);

  UserMessage userMessage() const;

  friend bool operator==(const MessageProblem& a, const MessageProblem& b) {
    return a.kind == b.kind && a.detail == b.detail && a.size == b.size && a.limit == b.limit;
  }

  Kind kind;
  std::string detail;
  std::optional<std::int64_t> size;
  std::optional<std::int64_t> limit;

 protected:
  const std::string& storedSentence() const noexcept override { return detail; }
};

template <>
struct EnumNames<MessageProblem::Kind> {
  using K = MessageProblem::Kind;
  static constexpr std::array<std::pair<K, std::string_view>, 9> table{{
      {K::fileGone, "fileGone"},
      {K::cannotOpen, "cannotOpen"},
      {K::damaged, "damaged"},
      {K::tooLargeInFolder, "tooLargeInFolder"},
      {K::tooLargeToList, "tooLargeToList"},
      {K::tooLargeToPreview, "tooLargeToPreview"},
      {K::stopped, "stopped"},
      {K::internalError, "internalError"},
      {K::tooLargeToRead, "tooLargeToRead"},
  }};
};

template <>
struct JsonFieldList<MessageProblem> {
  using R = MessageProblem;
  static constexpr std::string_view name = "MessageProblem";
  static constexpr auto fields = std::tuple{
      jsonField("kind", &R::kind),
      jsonField("detail", &R::detail),
      jsonField("size", &R::size),
      jsonField("limit", &R::limit),
  };
};

boost::json::value toJson(const MessageProblem& problem);
template <>
MessageProblem fromJson<MessageProblem>(const boost::json::value& json);

// What a problem panel shows; made from a problem only where it is shown.
struct UserMessage {
  enum class Action { removeFromList, reopenFolder, tryAgain };

  explicit UserMessage(const MessageProblem& problem);
  UserMessage(std::string headline, std::string reason, std::optional<std::string> nextStep,
              std::vector<Action> actions, std::string details)
      : headline(std::move(headline)), reason(std::move(reason)), nextStep(std::move(nextStep)),
        actions(std::move(actions)), details(std::move(details)) {}

  // As the command line says it: no buttons to offer, and a missing file is one the user named.
  static UserMessage forCommandLine(const MessageProblem& problem);

  // Headline, reason and next step joined by single spaces.
  std::string summary() const;
  static std::string_view supportedFormats();
  static std::string_view title(Action action);

  friend bool operator==(const UserMessage&, const UserMessage&) = default;

  std::string headline;
  std::string reason;
  std::optional<std::string> nextStep;
  std::vector<Action> actions;
  std::string details;
};

template <>
struct EnumNames<UserMessage::Action> {
  using A = UserMessage::Action;
  static constexpr std::array<std::pair<A, std::string_view>, 3> table{{
      {A::removeFromList, "removeFromList"},
      {A::reopenFolder, "reopenFolder"},
      {A::tryAgain, "tryAgain"},
  }};
};

}  // namespace letterwise
