#pragma once

// Our UTF-8 text as the widgets take it.

#include <QString>
#include <string_view>

namespace letterwise {

inline QString qtText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace letterwise
