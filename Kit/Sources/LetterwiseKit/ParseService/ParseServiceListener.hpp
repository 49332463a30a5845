#pragma once

// The service's side of the connections: it takes each new connection from the control
// channel and hands every request on every connection to the one host, writing each reply
// back on the connection it came from.

#include "LetterwiseKit/ParseService/ParseServiceInterface.hpp"
#include "LetterwiseKit/Platform/FrameSocket.hpp"

namespace letterwise::ParseServiceListener {

// A connection past the most served at once, or one no thread can be started for, is closed
// unserved; the service goes on. Serves until the control channel ends (the application closed its end or went away),
// then returns; requests still running are the caller's business.
void run(const FrameSocket& control, ParseServiceXPC& host);

}  // namespace letterwise::ParseServiceListener
