#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace letterwise {

// A byte count as a file size, in decimal multiples of 1000: "Zero KB", "1 byte", "12 KB",
// "26.2 MB", "1.5 GB". Independent of the process locale.
std::string formatFileSize(std::int64_t bytes);

// The same size with its number written as the locale writes numbers ("26,2 MB" in German),
// for a view whose other numbers follow the locale.
std::string formatFileSize(std::int64_t bytes, std::string_view locale);

}  // namespace letterwise
