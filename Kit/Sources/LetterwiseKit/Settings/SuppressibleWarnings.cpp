#include "LetterwiseKit/Settings/SuppressibleWarnings.hpp"

namespace letterwise {

std::string SuppressibleWarnings::key(SuppressibleWarning warning) {
  return std::string(keyPrefix) + std::string(toString(warning));
}

void SuppressibleWarnings::suppress(SuppressibleWarning warning) const { defaults_.set(key(warning), true); }

bool SuppressibleWarnings::isSuppressed(SuppressibleWarning warning) const {
  auto value = defaults_.value(key(warning));
  return value && value->is_bool() && value->get_bool();
}

bool SuppressibleWarnings::anySuppressed() const {
  for (auto warning : allCases<SuppressibleWarning>())
    if (isSuppressed(warning)) return true;
  return false;
}

void SuppressibleWarnings::resetAll() const {
  for (auto warning : allCases<SuppressibleWarning>()) defaults_.remove(key(warning));
}

}  // namespace letterwise
