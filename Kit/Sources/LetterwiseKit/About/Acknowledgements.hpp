#pragma once

// The third-party notices (THIRD_PARTY_NOTICES.md), read from the bundle the host passes and
// shown as plain text in a window of their own.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "LetterwiseKit/Platform/ProgramBundle.hpp"

namespace letterwise::Acknowledgements {

inline constexpr std::string_view menuTitle = "Acknowledgements…";
inline constexpr std::string_view windowTitle = "Acknowledgements";
inline constexpr std::string_view resourceName = "THIRD_PARTY_NOTICES";
inline constexpr std::string_view resourceExtension = "md";
// Far above the notices we ship; a larger file is not ours.
inline constexpr std::int64_t maxBytes = 8 << 20;

std::optional<std::filesystem::path> url(const ProgramBundle& bundle);
// The notices as they are, when the file is there and is valid UTF-8; otherwise the sentence
// that says they are missing.
std::string text(const ProgramBundle& bundle);
std::string missingSentence();
// The notices with each paragraph's lines joined into one, for a window that wraps them at
// its own width: the file is wrapped for a terminal, and a narrower window would break every
// line again. Headings, table rows, list items and lines set far in (centred titles) keep
// their own lines.
std::string unwrapped(std::string_view text);

}  // namespace letterwise::Acknowledgements
