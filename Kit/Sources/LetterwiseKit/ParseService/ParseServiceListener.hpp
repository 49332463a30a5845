#pragma once

// The service's side of the connections: it takes each new connection from the control
// channel and hands every request on every connection to the one host, writing each reply
// back on the connection it came from.

#include "LetterwiseKit/ParseService/ParseServiceInterface.hpp"
#include "LetterwiseKit/Confinement/FrameSocket.hpp"

namespace letterwise::ParseServiceListener {

// As long as the longest watchdog a request of the application's is given: a connection that
// asks nothing for longer is held open only to take a place.
inline constexpr double defaultIdleSeconds = 120;

// A connection past the most served at once, or one no thread can be started for, is closed
// unserved; the service goes on. Serves until the control channel ends (the application closed its end or went away),
// then returns; requests still running are the caller's business.
//
// A connection that sends nothing for `idleSeconds` while none of its requests runs is closed,
// so that connections held open cannot take every place and lock the application out.
void run(const FrameSocket& control, ParseServiceXPC& host, double idleSeconds = defaultIdleSeconds);

}  // namespace letterwise::ParseServiceListener
