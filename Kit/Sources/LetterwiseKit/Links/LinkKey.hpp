#pragma once

// The attributes that mark a clickable link in rendered text (LinkActions.hpp says how a click
// on one travels).

#include <string_view>

namespace letterwise::LinkKey {
inline constexpr std::string_view mailboxLink = "app.letterwise.mailbox-link";           // text: the address
inline constexpr std::string_view mailboxLinkNote = "app.letterwise.mailbox-link-note";  // Boolean true
}  // namespace letterwise::LinkKey
