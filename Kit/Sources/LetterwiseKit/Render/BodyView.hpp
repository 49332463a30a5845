#pragma once

// The three ways a message body can be shown, and which one a newly shown message opens in:
// the reader's last choice, else the default chosen in the settings, unless an administrator
// forces the default, which then decides alone and locks both.

#include <array>
#include <boost/json/fwd.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LetterwiseKit/Json/FromJson.hpp"
#include "LetterwiseKit/Model/Enum.hpp"
#include "LetterwiseKit/Settings/Store/ManagedSettings.hpp"
#include "LetterwiseKit/Settings/Store/UserSettings.hpp"

namespace letterwise {

enum class BodyView { original, formatted, plainText };

// The word stored in settings: the raw value, except "plaintext" all in lower case.
std::string_view preferenceValue(BodyView view);
// The switch's label and its segment's tool tip.
std::string_view title(BodyView view);
std::string_view toolTip(BodyView view);
// The first view whose preference value equals the text lower-cased.
std::optional<BodyView> bodyViewFromPreferenceValue(std::string_view text);

boost::json::value toJson(BodyView view);
template <>
BodyView fromJson<BodyView>(const boost::json::value& json);

// Reads the settings afresh on every call, so a change made in the settings is seen by the
// next message; it keeps nothing itself. Writes may throw PlatformError.
struct BodyViewPreference {
  static constexpr std::string_view defaultKey = "DefaultBodyView";  // also the forced key
  static constexpr std::string_view lastChoiceKey = "LastBodyView";  // never read from forced settings
  static constexpr std::string_view applicationDomain = "app.letterwise.mac";
  static constexpr std::string_view switchAccessibilityLabel = "Show email as";

  // Searches the application's domain for a forced value, then `ownDomain` when it is another.
  BodyViewPreference(UserSettings defaults, std::shared_ptr<const ManagedPreferenceReader> managed,
                     std::vector<BodyView> offered, const std::optional<std::string>& ownDomain = std::nullopt);

  UserSettings defaults;
  std::shared_ptr<const ManagedPreferenceReader> managed;
  std::vector<BodyView> offered;  // in the switch's segment order
  std::vector<std::string> managedDomains;

  // The view to show a new message in.
  BodyView opening() const;
  // Records the reader's switch choice, unless the default is forced or the view not offered.
  void remember(BodyView view) const;
  // The forced default as the first searched domain that forces it gives it, whatever it holds.
  std::optional<boost::json::value> managedValue() const;
  // The forced default when it names an offered view.
  std::optional<BodyView> forced() const;
  bool isManaged() const { return managedValue().has_value(); }
  // The default the settings show.
  BodyView settingsDefault() const;
  // Stores the settings' default (even a view not offered) and forgets the last choice, so the
  // next message opens in it; nothing while the default is forced.
  void setDefault(BodyView view) const;

 private:
  std::optional<BodyView> offeredView(const std::optional<boost::json::value>& value) const;
};

template <>
struct EnumNames<BodyView> {
  static constexpr std::array<std::pair<BodyView, std::string_view>, 3> table{{
      {BodyView::original, "original"},
      {BodyView::formatted, "formatted"},
      {BodyView::plainText, "plainText"},
  }};
};

}  // namespace letterwise
