#pragma once

// What is said of a path the user gave just now, on the command line or to the preview.

#include <filesystem>
#include <optional>

#include "LetterwiseKit/Problems/MessageProblem.hpp"

namespace letterwise {

// As the command line says it (UserMessage::forCommandLine), and a folder `given` that holds
// no mailbox is called that, not a damaged file nor one gone from a folder.
UserMessage givenPathMessage(const MessageProblem& problem, const std::optional<std::filesystem::path>& given);

}  // namespace letterwise
