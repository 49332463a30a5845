#pragma once

// How many items of a long list the reader's views lay out: a file may carry a hundred
// thousand attachments or pictures, and every view that lists them all costs seconds and
// gigabytes for what nobody reads. The views count the rest in a note; the JSON of a load
// keeps every item.

#include <cstddef>
#include <string>
#include <string_view>

namespace letterwise::ListCaps {

// Attachments named in the header block, described in the inspector, listed in an export.
inline constexpr std::size_t attachments = 250;
// Warnings in the inspector's card, each naming the attachment or link it is about.
inline constexpr std::size_t warnings = 250;
// Lines of the structure outline in the inspector: an Outlook file outlines each attachment,
// a MIME message each part.
inline constexpr std::size_t outlineLines = 250;
// Pictures of a body that become a bracketed text when they cannot be shown; past this
// many, the rest are only counted.
inline constexpr std::size_t imagePlaceholders = 250;

// "1 more attachment is not listed", "3 more attachments are not listed": `noun` is the
// singular, made plural with an "s".
std::string moreNotListed(std::size_t more, std::string_view noun);

}  // namespace letterwise::ListCaps
