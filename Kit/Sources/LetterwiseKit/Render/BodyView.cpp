/*
 * Gives each body view its stored word and its labels from one table, and works out which view
 * applies from forced and stored settings. A raw setting counts only once offeredView has turned
 * it into an offered view, so an unknown word or a value that isn't a string falls through to the
 * next source or to formatted. Both writers ask isManaged first and do nothing while a forced
 * value exists.
 */
#include "LetterwiseKit/Render/BodyView.hpp"

#include <algorithm>
#include <boost/json.hpp>

#include "LetterwiseKit/Json/JsonFields.hpp"
#include "LetterwiseKit/Platform/Unicode.hpp"

namespace letterwise {

namespace {

struct Texts {
  BodyView view;
  std::string_view preferenceValue;
  std::string_view title;
  std::string_view toolTip;
};

constexpr std::array<Texts, 3> texts{{
    {BodyView::original, "original", "Original", "The email as its sender laid it out"},
    {BodyView::formatted, "formatted", "Formatted", "The email’s text with its headings, lists and pictures"},
    {BodyView::plainText, "plaintext", "Plain Text", "The email as plain text, with each link’s address written out"},
}};

// Each BodyView needs a row in texts: the search result is dereferenced with no test for the end.
const Texts& textsOf(BodyView view) {
  return *std::find_if(texts.begin(), texts.end(), [view](const Texts& t) { return t.view == view; });
}

}  // namespace

std::string_view preferenceValue(BodyView view) { return textsOf(view).preferenceValue; }
std::string_view title(BodyView view) { return textsOf(view).title; }
std::string_view toolTip(BodyView view) { return textsOf(view).toolTip; }

// Only the input is lower-cased, so the words in texts must themselves be lower case to match:
// "PlainText" becomes "plaintext" and finds plainText.
std::optional<BodyView> bodyViewFromPreferenceValue(std::string_view text) {
  const std::string lowered = unicode::toLowerFull(text);
  for (const auto& t : texts)
    if (t.preferenceValue == lowered) return t.view;
  return std::nullopt;
}

boost::json::value toJson(BodyView view) { return boost::json::string(toString(view)); }

template <>
BodyView fromJson<BodyView>(const boost::json::value& json) {
  return json::enumFromValue<BodyView>(json, "BodyView");
}

BodyViewPreference::BodyViewPreference(UserSettings defaults, std::shared_ptr<const ManagedPreferenceReader> managed,
                                       std::vector<BodyView> offered, const std::optional<std::string>& ownDomain)
    : defaults(std::move(defaults)), managed(std::move(managed)), offered(std::move(offered)) {
  managedDomains.emplace_back(applicationDomain);
  // An ownDomain equal to the application's is left out, so it isn't searched twice.
  if (ownDomain && *ownDomain != applicationDomain) managedDomains.push_back(*ownDomain);
}

std::optional<BodyView> BodyViewPreference::offeredView(const std::optional<boost::json::value>& value) const {
  if (!value || !value->is_string()) return std::nullopt;
  auto view = bodyViewFromPreferenceValue(value->get_string());
  if (!view || std::find(offered.begin(), offered.end(), *view) == offered.end()) return std::nullopt;
  return view;
}

std::optional<boost::json::value> BodyViewPreference::managedValue() const {
  if (!managed) return std::nullopt;
  for (const auto& domain : managedDomains)
    if (auto value = managed->forcedValue(defaultKey, domain)) return value;
  return std::nullopt;
}

std::optional<BodyView> BodyViewPreference::forced() const { return offeredView(managedValue()); }

BodyView BodyViewPreference::opening() const {
  // A forced value that names no offered view still decides: the result is formatted, and the
  // reader's last choice isn't looked at.
  if (auto value = managedValue()) return offeredView(value).value_or(BodyView::formatted);
  if (auto last = offeredView(defaults.value(lastChoiceKey))) return *last;
  return settingsDefault();
}

BodyView BodyViewPreference::settingsDefault() const {
  if (auto view = forced()) return *view;
  return offeredView(defaults.value(defaultKey)).value_or(BodyView::formatted);
}

void BodyViewPreference::remember(BodyView view) const {
  if (isManaged()) return;
  if (std::find(offered.begin(), offered.end(), view) == offered.end()) return;
  defaults.set(lastChoiceKey, boost::json::string(preferenceValue(view)));
}

void BodyViewPreference::setDefault(BodyView view) const {
  if (isManaged()) return;
  defaults.set(defaultKey, boost::json::string(preferenceValue(view)));
  // opening() prefers the last choice to the default, so a remembered "original" would hide a new
  // default of "formatted" if it stayed.
  defaults.remove(lastChoiceKey);
}

}  // namespace letterwise
