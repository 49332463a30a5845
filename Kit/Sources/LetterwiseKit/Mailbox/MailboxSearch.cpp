#include "LetterwiseKit/Mailbox/MailboxSearch.hpp"

#include <unicode/utf8.h>

#include "LetterwiseKit/Platform/ICUModule.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"

namespace letterwise::MailboxSearch {
namespace {

// The code point at `index`, simply case-folded, and the index after it. Ill-formed bytes
// read as U+FFFD, one byte at a time.
char32_t nextFolded(std::string_view text, std::size_t& index) {
  auto byte = static_cast<unsigned char>(text[index]);
  if (byte < 0x80) {
    ++index;
    return byte >= 'A' && byte <= 'Z' ? byte + 32 : byte;
  }
  auto at = static_cast<int32_t>(index);
  UChar32 codePoint = 0;
  U8_NEXT(text.data(), at, static_cast<int32_t>(text.size()), codePoint);
  index = static_cast<std::size_t>(at);
  if (codePoint < 0) return U'\uFFFD';
  return ICUModule::get().foldCase(static_cast<char32_t>(codePoint));
}

// UTF-16 units of a code point read from this many bytes: only a well-formed four-byte
// sequence lies beyond the BMP, and ill-formed bytes read as one U+FFFD.
std::int64_t utf16Units(std::size_t bytes) { return bytes == 4 ? 2 : 1; }

}  // namespace

std::string normalized(std::string_view query) { return unicode::trimWhiteSpaceAndNewlines(query); }

Needle::Needle(std::string_view query) {
  for (std::size_t i = 0; i < query.size();) folded_.push_back(nextFolded(query, i));
  fallback_.assign(folded_.size(), 0);
  for (std::size_t i = 1, k = 0; i < folded_.size(); ++i) {
    while (k > 0 && folded_[i] != folded_[k]) k = fallback_[k - 1];
    if (folded_[i] == folded_[k]) ++k;
    fallback_[i] = k;
  }
}

bool Needle::foundIn(std::string_view text) const {
  if (folded_.empty()) return false;
  std::size_t matched = 0;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = nextFolded(text, i);
    while (matched > 0 && folded_[matched] != c) matched = fallback_[matched - 1];
    if (folded_[matched] == c && ++matched == folded_.size()) return true;
  }
  return false;
}

bool contains(const std::optional<std::string>& text, std::string_view query) {
  return text && contains(std::string_view(*text), query);
}

bool contains(std::string_view text, std::string_view query) { return Needle(query).foundIn(text); }

std::vector<Range> ranges(std::string_view query, std::string_view text, std::size_t limit) {
  std::vector<Range> found;
  const Needle needle(normalized(query));
  if (needle.empty() || text.empty()) return found;
  const std::size_t length = needle.folded_.size();
  // The UTF-16 offset of each of the last `length` code points, so a match's start is known
  // when its last code point is read.
  std::vector<std::int64_t> starts(length, 0);
  std::int64_t offset = 0;
  std::size_t matched = 0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size() && found.size() < limit;) {
    std::size_t before = i;
    char32_t c = nextFolded(text, i);
    starts[count++ % length] = offset;
    offset += utf16Units(i - before);
    while (matched > 0 && needle.folded_[matched] != c) matched = needle.fallback_[matched - 1];
    if (needle.folded_[matched] == c && ++matched == length) {
      std::int64_t start = starts[(count - length) % length];
      found.push_back({start, offset - start});
      matched = 0;  // matches never overlap
    }
  }
  return found;
}

}  // namespace letterwise::MailboxSearch
