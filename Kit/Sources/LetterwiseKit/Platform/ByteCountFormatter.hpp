#pragma once

#include <cstdint>
#include <string>

namespace letterwise {

// A byte count as a file size, in decimal multiples of 1000: "Zero KB", "1 byte", "12 KB",
// "26.2 MB", "1.5 GB". Independent of the process locale.
std::string formatFileSize(std::int64_t bytes);

}  // namespace letterwise
