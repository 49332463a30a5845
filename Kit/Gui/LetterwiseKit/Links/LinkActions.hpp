#pragma once

// How a click on a link travels from a text view to its owner. Rendered text marks every
// character of a clickable link with `mailboxLink` (the vetted address) and the part that
// merely writes the destination out with `mailboxLinkNote`; a view reads them under the click,
// vets the address again and hands the owner a LinkClick through its LinkActions.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "LetterwiseKit/Links/LinkKey.hpp"
#include "LetterwiseKit/Links/LinkTarget.hpp"
#include "LetterwiseKit/Platform/StyledText.hpp"

namespace letterwise {

struct LinkClick {
  LinkTarget target;
  std::string text;  // the link's visible text, which the prompt compares with the destination

  // The click on the code unit at `index`: nothing when no link is there or its address no
  // longer vets. The text is the link's characters without its written-out destination,
  // trimmed of white space and line breaks.
  static std::optional<LinkClick> at(const StyledText& text, std::size_t index);

  friend bool operator==(const LinkClick&, const LinkClick&) = default;
};

// The owner's side. A view without LinkActions offers no link actions.
struct LinkActions {
  std::function<void(const LinkClick&)> open;  // asks the owner to follow the link (after its prompt)
  std::function<void(const LinkClick&)> copy;  // asks the owner to copy the address
  std::function<bool()> canOpen;               // whether opening is offered at all
};

}  // namespace letterwise
