#pragma once

// The settings an administrator can force, each read in its own preferences domain, and the
// rule that says whether the forced value takes the matching control out of the user's hands.
// The application learns from this list which settings are locked; the panes apply the same
// rules to their own controls.

#include <array>
#include <string_view>
#include <utility>

#include "LetterwiseKit/Model/Enum.hpp"
#include "LetterwiseKit/Settings/Store/ManagedSettings.hpp"

namespace letterwise {

enum class ManagedSetting {
  openFilesIn,
  includeSubfolders,
  mailPreviewDenied,
  quickLookSwitchHidden,
  linkOpeningDisabled,
  defaultBodyView,
};

template <>
struct EnumNames<ManagedSetting> {
  using M = ManagedSetting;
  static constexpr std::array<std::pair<M, std::string_view>, 6> table{{
      {M::openFilesIn, "openFilesIn"},
      {M::includeSubfolders, "includeSubfolders"},
      {M::mailPreviewDenied, "mailPreviewDenied"},
      {M::quickLookSwitchHidden, "quickLookSwitchHidden"},
      {M::linkOpeningDisabled, "linkOpeningDisabled"},
      {M::defaultBodyView, "defaultBodyView"},
  }};
};

// The application's own preferences domain.
inline constexpr std::string_view appDomain = "app.letterwise.mac";

std::string_view key(ManagedSetting setting);
std::string_view domain(ManagedSetting setting);

// Read afresh on every call.
bool isManaged(ManagedSetting setting, const ManagedPreferenceReader& reader);

}  // namespace letterwise
