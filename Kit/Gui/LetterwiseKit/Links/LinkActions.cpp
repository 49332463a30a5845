/*
 * Turns a position in rendered text into a LinkClick, taking the address from the attribute there
 * and the visible text from the whole link around it.
 */
#include "LetterwiseKit/Links/LinkActions.hpp"

#include "LetterwiseKit/Platform/Unicode.hpp"
#include "LetterwiseKit/Text/Utf8.hpp"

namespace letterwise {

std::optional<LinkClick> LinkClick::at(const StyledText& text, std::size_t index) {
  if (index >= text.length()) return std::nullopt;
  const auto* address = text.get<std::string>(LinkKey::mailboxLink, index);
  if (!address) return std::nullopt;
  auto target = LinkTarget::make(*address);
  if (!target) return std::nullopt;

  std::u16string visible;
  // Covers the link's full range, so a click on any of its characters gives the same text. A piece
  // without the note, or with it false, counts as visible.
  text.enumerate(LinkKey::mailboxLinkNote, text.longestEffectiveRange(LinkKey::mailboxLink, index),
                 [&](const AttributeValue* note, TextRange range) {
                   const auto* flag = note ? std::get_if<bool>(note) : nullptr;
                   if (!flag || !*flag) visible += text.string().substr(range.location, range.length);
                 });
  return LinkClick{*target, unicode::trimWhiteSpaceAndNewlines(utf16ToUtf8(visible))};
}

}  // namespace letterwise
