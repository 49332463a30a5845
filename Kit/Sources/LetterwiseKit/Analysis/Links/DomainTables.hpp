#pragma once

// The constant domain tables behind Domains: lower-case ASCII, looked up exactly. They are
// built on first use (thread-safe) and only read afterwards.

#include <array>
#include <cstddef>
#include <string_view>

namespace letterwise::Domains {

// Two-label suffixes under which registrations happen one level deeper ("co.uk").
bool isMultiLabelSuffix(std::string_view suffix);
// Top-level labels that count as real domains besides the two-letter country codes.
bool isGenericTLD(std::string_view label);
// Top-level labels that also read as file extensions ("md", "zip").
bool isFileLikeTLD(std::string_view label);

std::size_t multiLabelSuffixCount();
std::size_t genericTLDCount();
std::size_t fileLikeTLDCount();

// Scheme prefixes stripped from tokens, in the order they are tried; the last two are the
// usual defanged forms.
inline constexpr std::array<std::string_view, 5> schemePrefixes{"https://", "http://", "ftp://", "hxxps://", "hxxp://"};

}  // namespace letterwise::Domains
