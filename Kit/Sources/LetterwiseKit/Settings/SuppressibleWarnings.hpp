#pragma once

// Explanations shown before an action that carry a "Don’t show this again" checkbox, and which
// of them this user has suppressed. (The names Warning and Warnings belong to the inspector's
// flag styles and to a reader's list of damage.)

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "LetterwiseKit/Model/Enum.hpp"
#include "LetterwiseKit/Settings/Store/UserSettings.hpp"

namespace letterwise {

enum class SuppressibleWarning { macOSConfirmsHandlerChange };

template <>
struct EnumNames<SuppressibleWarning> {
  using W = SuppressibleWarning;
  static constexpr std::array<std::pair<W, std::string_view>, 1> table{{
      {W::macOSConfirmsHandlerChange, "macOSConfirmsHandlerChange"},
  }};
};

class SuppressibleWarnings {
 public:
  static constexpr std::string_view keyPrefix = "WarningSuppressed.";

  explicit SuppressibleWarnings(UserSettings defaults) : defaults_(std::move(defaults)) {}

  static std::string key(SuppressibleWarning warning);

  void suppress(SuppressibleWarning warning) const;
  // A missing key, or one that is not a Boolean, is not suppressed.
  bool isSuppressed(SuppressibleWarning warning) const;
  bool anySuppressed() const;
  // Removes every warning's key rather than writing false.
  void resetAll() const;

  const UserSettings& defaults() const { return defaults_; }

 private:
  UserSettings defaults_;
};

}  // namespace letterwise
