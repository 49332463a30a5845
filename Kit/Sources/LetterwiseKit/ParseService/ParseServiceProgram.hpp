#pragma once

// The parse service program once it is started by the application: it confines itself, keeps
// one host for its whole life and serves every connection with it.

#include <optional>
#include <string>

#include "LetterwiseKit/ParseService/ParseServiceHost.hpp"

namespace letterwise::ParseServiceProgram {

// The engine maker for the engine named `engine` (LWEngine; none for the script engine). The
// script engine's parser script is read now, before the sandbox closes the file system; the
// engine itself is made only when the host first needs it, and its failure (an unknown name,
// a script that cannot be read) surfaces then.
ParseServiceHost::MakeParser engineMaker(const std::optional<std::string>& engine);

// Runs the service on the control channel it was started with and ends the process when the
// channel ends. Before the first request it closes every descriptor it inherited by
// accident, takes the parse memory budget and confines itself. Never returns.
[[noreturn]] void run(ParseServiceHost::MakeParser makeParser);

}  // namespace letterwise::ParseServiceProgram
