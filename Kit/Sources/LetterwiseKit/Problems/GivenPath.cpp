#include "LetterwiseKit/Problems/GivenPath.hpp"

namespace letterwise {

UserMessage givenPathMessage(const MessageProblem& problem, const std::optional<std::filesystem::path>& given) {
  UserMessage message = UserMessage::forCommandLine(problem);
  using K = MessageProblem::Kind;
  if (!given || (problem.kind != K::damaged && problem.kind != K::fileGone)) return message;
  // A folder with a file named mbox in it is a mailbox, whose own problems stand.
  std::error_code ignored;
  if (!std::filesystem::is_directory(*given, ignored) || std::filesystem::exists(*given / "mbox", ignored))
    return message;
  message.headline = "Letterwise can’t show this folder.";
  message.reason = "It’s a folder with no mailbox in it, and only a message file or a mailbox can be shown here.";
  message.nextStep = "To list the emails in a folder, open it in Letterwise with File ▸ Open Folder….";
  return message;
}

}  // namespace letterwise
