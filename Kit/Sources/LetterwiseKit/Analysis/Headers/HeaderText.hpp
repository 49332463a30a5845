#pragma once

// Text operations on structured header values (RFC 5322 comments and quoted strings)
// shared by the authentication, route, date and structure readers.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace letterwise::HeaderText {

// Removes parenthesised comments, nested ones included, outside quoted strings. Nothing is
// trimmed and no space is left behind; an unclosed comment swallows the rest of the text.
std::string strippingComments(std::string_view text);

// Splits at the separator where it stands outside quotes and comments. Never empty; empty
// parts stay and nothing is trimmed ("a;;b" gives "a", "", "b").
std::vector<std::string> split(std::string_view text, char separator);
// The parts of split, in order, until `visit` returns false.
void forEachPart(std::string_view text, char separator, const std::function<bool(std::string_view)>& visit);

// The address between the first "<" and the ">" after it, trimmed; else the whole value.
// Comments are removed first.
std::string angleAddress(std::string_view text);

}  // namespace letterwise::HeaderText
