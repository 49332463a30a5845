/*
 * Picks the network status and help by checksDisabled alone, so unanswered or declined automatic
 * checks still read "Update check only".
 */
#include "LetterwiseKit/Settings/UpdateWords.hpp"

#include "LetterwiseKit/Platform/LinuxWording.hpp"

namespace letterwise::UpdateWords {

NetworkWords network(const UpdatePolicy& policy) {
  if (policy.checksDisabled)
    return {"No network access", onLinux("Including the Quick Look preview and the message parser.")};
  return {"Update check only", onLinux("Your email never leaves this Mac. Only the update check connects.")};
}

}  // namespace letterwise::UpdateWords
